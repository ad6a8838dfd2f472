/*
 * Checks fetching audio ahead of a reading and listing voices, against a fake voice server or,
 * with a closed port, a fake say. A prefetch call returns while curl still runs, so the tests wait
 * for the child in the state's prefetch slot to end before they look at its file. Results are
 * compared exactly: argument lists, request bodies, file sizes and JSON. An answer that is too
 * large or malformed must end as not ready or as an empty list, without an error for the caller.
 */
#include "tts/prefetch_and_voices.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <tuple>

#include "tts/synthesis.h"
#include "tts/tts_folders.h"
#include "tts/tts_state.h"
#include "tts/voice_server.h"
#include "tts_sandbox.h"
#include "tts_state_access.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::eventually;
using testing::ServerSettings;
using testing::TtsSandbox;

TEST(TtsPrefetch, ReadinessNeedsMoreThan1024BytesOfTheFirstPiece) {
    TtsSandbox sandbox;
    // The byte counts are strings because they go to the fake server as settings; 500 lies below
    // the limit and 2000 above it.
    const struct {
        const char* bytes;
        bool ready;
    } cases[] = {{"500", false}, {"2000", true}};
    for (const auto& c : cases) {
        // A log for each case, so that back() below cannot return the other case's request.
        const std::string log = (sandbox.root() / (std::string("server-") + c.bytes + ".log")).string();
        testing::FakeVoiceServer server(ServerSettings{{"FAKE_AUDIO_BYTES", c.bytes}, {"FAKE_SERVER_LOG", log}});
        TtsState tts;
        tts.set_piper_port(server.port());
        // Two things change on the way to the server: the text is cut to its first sentence, and
        // the voice name, which is no usable id, is replaced by en_US-lessac-high.
        ASSERT_TRUE(
            prefetch_audio("Only the first sentence goes. The second stays home.", std::string("bad voice!"), tts));
        // The request runs on its own; the answer is complete once curl has ended.
        ASSERT_TRUE(eventually([&] {
            // The lock may give no guard, so that is tested first. Behind the guard is an optional
            // child, and its poll() has a value once the child has ended.
            auto slot = testing::TtsStateAccess::prefetch(tts).lock();
            return slot && (*slot)->has_value() && (**slot)->poll().has_value();
        }));
        const fs::path file = sandbox.chunks() / "prefetch_0000.wav";
        EXPECT_EQ(fs::file_size(file), std::stoul(c.bytes));
        EXPECT_EQ(is_prefetch_ready(), c.ready) << c.bytes;
        EXPECT_EQ(testing::TtsSandbox::log_file(log).back()["body"],
                  "{\"text\":\"Only the first sentence goes.\",\"voice\":\"en_US-lessac-high\"}");
        const std::string url = "http://localhost:" + std::to_string(server.port()) + "/synthesize";
        // 33554432 is 32 * 1024 * 1024 bytes, the 32 MB named in the skip message. The text
        // travels as one JSON argument and no shell sees it, so quotes in it need no shell
        // escaping.
        EXPECT_EQ(sandbox.log("curl").back(),
                  json::array({"-sN", "-f", "--connect-timeout", "3", "--max-time", "30", "--max-filesize", "33554432",
                               "-X", "POST", url, "-H", "Content-Type: application/json", "-d",
                               "{\"text\":\"Only the first sentence goes.\",\"voice\":\"en_US-lessac-high\"}", "-o",
                               file.string()}));
        // Without this the 2000-byte case would start with the 500-byte file in place, and its
        // result would not rest on its own answer alone.
        fs::remove_all(sandbox.chunks());
    }
}

TEST(TtsPrefetch, AnAnswerOf300MegabytesNeverFillsTheChunkFolder) {
    TtsSandbox sandbox;
    // 314572800 is 300 * 1024 * 1024. With no length announced the size cannot be refused up
    // front: it shows only while the bytes arrive, and the transfer must be cut off then.
    testing::FakeVoiceServer server(ServerSettings{{"FAKE_AUDIO_BYTES", "314572800"}, {"FAKE_NO_LENGTH", "1"}});
    TtsState tts;
    tts.set_piper_port(server.port());
    ASSERT_TRUE(prefetch_audio("A verse of 300 MB.", std::nullopt, tts));
    ASSERT_TRUE(eventually([&] {
        auto slot = testing::TtsStateAccess::prefetch(tts).lock();
        return slot && (*slot)->has_value() && (**slot)->poll().has_value();
    }));
    const fs::path file = sandbox.chunks() / "prefetch_0000.wav";
    EXPECT_LE(fs::file_size(file), kMaxPieceAudio);
    ::testing::internal::CaptureStderr();
    // Asked twice on purpose: the captured text must hold the message once, so the oversized file
    // is reported and removed one time and later questions stay silent.
    EXPECT_FALSE(is_prefetch_ready());
    EXPECT_FALSE(is_prefetch_ready());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tts] Prefetched audio skipped: the voice server's audio reached 32 MB, far more than a piece has.\n");
    EXPECT_FALSE(fs::exists(file));
}

// A reading's first piece, playing while a late prefetch answer comes, keeps
// every byte; the page sees the piece ready either way.
TEST(TtsPrefetch, AnAnswerNeverChangesAReadingsPiece) {
    TtsSandbox sandbox;
    testing::FakeVoiceServer server(ServerSettings{{"FAKE_AUDIO_BYTES", "4000"}});
    TtsState tts;
    tts.set_piper_port(server.port());
    ASSERT_TRUE(prepare_chunk_folder());
    const fs::path playing = sandbox.chunks() / "chunk_0000.wav";
    const std::string piece(2000, 'p');
    testing::write_file(playing, piece);
    // Ready before any prefetch was asked for: the reading's own first piece counts too, and its
    // 2000 bytes are above 1024.
    EXPECT_TRUE(is_prefetch_ready());
    ASSERT_TRUE(prefetch_audio("A verse read while its piece plays.", std::nullopt, tts));
    ASSERT_TRUE(eventually([&] {
        auto slot = testing::TtsStateAccess::prefetch(tts).lock();
        return slot && (*slot)->has_value() && (**slot)->poll().has_value();
    }));
    // The answer has its own file name, so it lands beside the playing piece. The sizes differ,
    // 4000 against 2000 bytes, and the piece is all 'p', so a mix-up would show.
    EXPECT_EQ(fs::file_size(sandbox.chunks() / "prefetch_0000.wav"), 4000u);
    EXPECT_EQ(testing::read_file(playing), piece);
    EXPECT_TRUE(is_prefetch_ready());
}

TEST(TtsPrefetch, WithoutServerOrTextNothingIsWrittenAndARunningRequestIsKilled) {
    TtsSandbox sandbox;
    TtsState tts;
    // A missing server is no error for the caller: the call succeeds, and the chunk folder is not
    // even created.
    ASSERT_TRUE(prefetch_audio("Nobody answers this one.", std::nullopt, tts));
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
    EXPECT_FALSE(is_prefetch_ready());

    auto sleeper = Process::start({.argv = {"sleep", "600"}, .capture_output = false});
    ASSERT_TRUE(sleeper);
    const int pid = sleeper->pid();
    ASSERT_TRUE(tts.keep_prefetch(std::move(*sleeper)));
    // Empty text asks for nothing new, yet it still ends the request that the slot holds.
    ASSERT_TRUE(prefetch_audio("", std::nullopt, tts));
    // A killed child keeps its /proc entry until its parent has reaped it, so this waits for both
    // the kill and the reaping.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

TEST(TtsVoices, FromTheServer) {
    TtsSandbox sandbox;
    const char* full =
        R"({"voices": [{"id": "en_US-lessac-high", "name": "Lessac", "description": "American", "language": "en_US"}]})";
    // Bad entries and bad answers are treated differently. An entry such as 7, or one whose name
    // is the number 3, still gives a voice with empty texts and the language "en", which is not
    // derived from the id. A body that is no JSON, holds a number too large for a double such as
    // 1e400, has "voices" as an object, or comes with status 500 gives an empty list.
    const struct {
        const char* body;
        const char* status;
        json voices;
    } cases[] = {
        {full, "200",
         json::array({{{"description", "American"},
                       {"engine", "piper"},
                       {"language", "en_US"},
                       {"locale", "piper"},
                       {"name", "Lessac"},
                       {"voice_id", "en_US-lessac-high"}}})},
        {R"({"voices": [{"id": "en_GB-alan-medium"}, 7, {"name": 3}]})", "200",
         json::array({{{"description", ""},
                       {"engine", "piper"},
                       {"language", "en"},
                       {"locale", "piper"},
                       {"name", ""},
                       {"voice_id", "en_GB-alan-medium"}},
                      {{"description", ""},
                       {"engine", "piper"},
                       {"language", "en"},
                       {"locale", "piper"},
                       {"name", ""},
                       {"voice_id", ""}},
                      {{"description", ""},
                       {"engine", "piper"},
                       {"language", "en"},
                       {"locale", "piper"},
                       {"name", ""},
                       {"voice_id", ""}}})},
        {"not json", "200", json::array()},
        {R"({"voices": [{"id": "en_US-lessac-high", "rate": 1e400}]})", "200", json::array()},
        {R"({"voices": [{"id": "en_US-lessac-high"}], "rate": -1e400})", "200", json::array()},
        {R"({"voices": {}})", "200", json::array()},
        {full, "500", json::array()},
    };
    for (const auto& c : cases) {
        testing::FakeVoiceServer server(ServerSettings{{"FAKE_VOICES_BODY", c.body}, {"FAKE_VOICES_STATUS", c.status}});
        const auto voices = list_voices(server.port());
        // The call itself succeeds even for the broken answers; they differ only in the list.
        ASSERT_TRUE(voices) << c.body;
        EXPECT_EQ(*voices, c.voices) << c.body;
    }
}

// A voice server's answer nested far too deep, longer than 1 MiB (whatever it
// announces) or led by a byte-order mark reads as no voices; a health answer
// over 1 MiB as no server.
TEST(TtsVoices, HostileAnswers) {
    TtsSandbox sandbox;
    // Parts are pairs of a text and its repeat count, so a body with a million brackets still fits
    // in a short setting.
    const auto voices_in = [](const json& parts, bool announced = true) {
        ServerSettings settings{{"FAKE_VOICES_PARTS", parts.dump()}};
        if (!announced) {
            settings.emplace("FAKE_NO_LENGTH", "1");
        }
        testing::FakeVoiceServer server(settings);
        // The server must count as running first. Otherwise an empty list could come from a
        // missing server and not from the refused answer.
        EXPECT_TRUE(piper_server_running(server.port()));
        const auto voices = list_voices(server.port());
        EXPECT_TRUE(voices);
        // A failed call gives null, which is unequal to an empty array and so cannot pass for "no
        // voices".
        return voices ? *voices : json();
    };
    const json voice = R"({"id": "en_US-lessac-high"})";
    for (std::size_t depth : {1000, 10000, 100000, 1000000}) {
        SCOPED_TRACE(depth);
        // Depth 2 would give [[]] or {"a":{"a":0}} as the one entry. Up to depth 100000 the body
        // stays under 1 MiB (at most about 600000 bytes), so there the nesting alone must cause
        // the refusal. A mere bad entry would still count as one voice, so the empty list means
        // that the whole answer was dropped.
        for (const auto& [open, core, close] : {std::tuple{"[", "", "]"}, std::tuple{"{\"a\":", "0", "}"}}) {
            EXPECT_EQ(
                voices_in(json::array({{"{\"voices\":[", 1}, {open, depth}, {core, 1}, {close, depth}, {"]}", 1}})),
                json::array());
        }
    }
    // Builds a valid answer of exactly `size` bytes: the head, then x's, then the two closing
    // characters that the subtraction leaves room for.
    const auto padded_to = [&](std::size_t size) {
        const std::string head = "{\"voices\":[" + voice.dump() + "],\"padding\":\"";
        return json::array({{head, 1}, {"x", size - head.size() - 2}, {"\"}", 1}});
    };
    // 1048576 bytes is the last accepted size and still yields its voice; one byte more, below,
    // yields none, with or without an announced length.
    EXPECT_EQ(voices_in(padded_to(1048576)).size(), 1u);
    for (const bool announced : {true, false}) {
        EXPECT_EQ(voices_in(padded_to(1048577), announced), json::array());
    }
    EXPECT_EQ(voices_in(json::array({{"\uFEFF{\"voices\":[" + voice.dump() + "]}", 1}})), json::array());

    // The padding alone is 1 MiB, so the text around it takes the answer over the limit although
    // it is valid JSON and names the engine.
    testing::FakeVoiceServer server(
        {{"FAKE_HEALTH_PARTS",
          json::array({{"{\"engine\":\"piper\",\"padding\":\"", 1}, {"x", 1048576}, {"\"}", 1}}).dump()}});
    EXPECT_FALSE(piper_server_running(server.port()));
}

TEST(TtsVoices, FromSayInTableOrder) {
    TtsSandbox sandbox;
    // The lines vary what the parser must bear: a CRLF end, leading spaces, and a last line with
    // neither language nor line end. "Daniel2" must be dropped, because a name has to match a
    // table entry whole.
    sandbox.control("say-voices.txt",
                    "Alex                en_US    # Most people recognize me by my voice.\r\n"
                    "Samantha            en_US    # Hello, my name is Samantha.\n"
                    "Daniel2             en_GB    # Not a table voice.\n"
                    "  Karen             en_AU    # Leading spaces.\n"
                    "Rishi");
    const auto voices = list_voices(sandbox.closed_port());
    ASSERT_TRUE(voices);
    std::vector<std::string> names;
    for (const json& voice : *voices) {
        names.push_back(voice["name"]);
        EXPECT_EQ(voice["voice_id"], voice["name"]);
        EXPECT_EQ(voice["engine"], "say");
        EXPECT_EQ(voice["locale"], "say");
        EXPECT_EQ(voice["language"], "en");
    }
    // Alex comes first in the program's output but second here: the table sets the order, and the
    // output only says which voices are installed.
    EXPECT_EQ(names, (std::vector<std::string>{"Samantha", "Alex", "Karen", "Rishi"}));
    EXPECT_EQ((*voices)[0]["description"], "American English (female)");
    EXPECT_EQ(sandbox.log("say").back(), json::array({"-v", "?"}));
}

// The steps build on each other: the first check needs a sandbox without the voice environment,
// and once that is made venv_ready stays true for the other two.
TEST(TtsVoices, StatusOfTheEngine) {
    TtsSandbox sandbox;
    EXPECT_EQ(tts_status(sandbox.closed_port()),
              (json{{"server_running", false}, {"status", "bootstrapping"}, {"venv_ready", false}}));
    sandbox.make_voice_env(false);
    EXPECT_EQ(tts_status(sandbox.closed_port()),
              (json{{"server_running", false}, {"status", "starting"}, {"venv_ready", true}}));
    testing::FakeVoiceServer server;
    EXPECT_EQ(tts_status(server.port()), (json{{"server_running", true}, {"status", "ready"}, {"venv_ready", true}}));
}

}  // namespace
}  // namespace lectaria
