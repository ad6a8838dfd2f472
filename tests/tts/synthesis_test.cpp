/*
 * Turns single pieces of text into audio files, either with the "say" program or with curl and a
 * voice server, and checks the command lines, the file names and the sizes that are accepted. The
 * sandbox has to exist before the first call, since it puts the recording fakes first on PATH and
 * sets the chunk folder. The tests then read back what a fake recorded, or look at the file or
 * error that came back. The last two tests cover the playback speed and the choice between the two
 * engines.
 */
#include "tts/synthesis.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tts/chunking.h"
#include "tts/tts_folders.h"
#include "tts_sandbox.h"

namespace lectaria {
namespace {

// The first field selects "say" and the second is the server's port, which "say" has no use for;
// the server tests pass false and a real port.
constexpr VoiceEngine kSay{true, 0};

// Supplies the process runner that synthesize_chunk asks for: it starts the program and waits for
// its end, and a program that cannot start gives its error back as the result.
Result<std::string> synthesize(const std::string& text, const std::string& voice, std::size_t index, float rate,
                               const VoiceEngine& engine) {
    return synthesize_chunk(text, voice, index, rate, engine, [](ProcessOptions options) -> Result<ExitStatus> {
        auto child = Process::start(options);
        if (!child) {
            return child.error();
        }
        return child->wait();
    });
}

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TtsSandbox;

TEST(TtsSynthesis, SayCommandLineClampsTheRateAndPutsTheTextAfterDoubleDash) {
    TtsSandbox sandbox;
    // The rate loses its fraction and is held between 50 and 500: 230.7 gives 230, 10.9 gives 50
    // and 800 gives 500. The "@" stands for the output path, known only after the call.
    const struct {
        float rate;
        std::string voice;
        std::string text;
        json arguments;
    } cases[] = {
        {175.0F, "Samantha", "And it came to pass.",
         json::array({"-r", "175", "-o", "@", "-v", "Samantha", "--", "And it came to pass."})},
        {800.0F, "Alex", "Fast.", json::array({"-r", "500", "-o", "@", "-v", "Alex", "--", "Fast."})},
        {10.9F, "Daniel", "Slow.", json::array({"-r", "50", "-o", "@", "-v", "Daniel", "--", "Slow."})},
        // A server voice id is no "say" voice: the system's default speaks.
        {230.7F, DEFAULT_VOICE, "Default voice.", json::array({"-r", "230", "-o", "@", "--", "Default voice."})},
        // A verse that begins with "-" stays text.
        {175.0F, "Alex", "-v Fred -o /tmp/x",
         json::array({"-r", "175", "-o", "@", "-v", "Alex", "--", "-v Fred -o /tmp/x"})},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto file = synthesize(c.text, c.voice, i, c.rate, kSay);
        ASSERT_TRUE(file) << c.text;
        EXPECT_EQ(*file, chunk_file(i, "aiff"));
        json expected = c.arguments;
        // Index 3 is the "@": "-r", the rate and "-o" come before it in each row.
        expected[3] = *file;
        // The log grows by a line per run, so the last line belongs to this call.
        EXPECT_EQ(sandbox.log("say").back(), expected) << c.text;
    }
    // NaN compares false with every bound, and converting it or a float beyond int's range to int
    // is undefined, so these inputs must be dealt with before the conversion.
    EXPECT_EQ(say_rate(std::numeric_limits<float>::quiet_NaN()), 50);
    EXPECT_EQ(say_rate(1e12F), 500);
    EXPECT_EQ(say_rate(-1e12F), 50);
}

TEST(TtsSynthesis, SayOutputOfAtMost256BytesOrAFailureGivesNothing) {
    TtsSandbox sandbox;
    EXPECT_FALSE(synthesize("A SHORT answer.", "Alex", 0, 175.0F, kSay));
    // This replacement exits with 1 and writes no audio, so the failure does not depend on the
    // size check.
    testing::write_file(sandbox.bin() / "say", "#!/bin/sh\nexit 1\n");
    EXPECT_FALSE(synthesize("A failing speaker.", "Alex", 1, 175.0F, kSay));
}

// Our own "say" on the real espeak-ng and sox, as the players run it: no limit
// of theirs keeps the system voice from speaking.
TEST(TtsSynthesis, TheProjectsOwnSayWritesAPiece) {
    TtsSandbox sandbox;
    // The fake has to go before the link to the project's own program can take its name.
    fs::remove(sandbox.bin() / "say");
    fs::create_symlink(fs::path(LECTARIA_SOURCE_DIR) / "tools/voice-programs/say", sandbox.bin() / "say");
    const auto file = synthesize("And it came to pass.", "Samantha", 0, 175.0F, kSay);
    ASSERT_TRUE(file) << file.error().text;
    EXPECT_GT(fs::file_size(*file), 256U);
}

TEST(TtsSynthesis, ServerRequestIsACurlPostOfTextAndVoice) {
    TtsSandbox sandbox;
    const std::string log = (sandbox.root() / "server.log").string();
    testing::FakeVoiceServer server({{"FAKE_SERVER_LOG", log}, {"FAKE_AUDIO_BYTES", "4000"}});
    // The rate of 350 appears neither in the request nor among curl's arguments: server audio is
    // made at normal speed and sped up when played.
    const auto file =
        synthesize("Behold, \u201cthe\u201d light.", "en_GB-alan-medium", 10, 350.0F, {false, server.port()});
    ASSERT_TRUE(file);
    // Index 10 is padded to four digits, and server audio is "wav" where "say" writes "aiff".
    EXPECT_EQ(*file, sandbox.chunks() / "chunk_0010.wav");
    const std::string url = "http://localhost:" + std::to_string(server.port()) + "/synthesize";
    const std::string body = "{\"text\":\"Behold, \u201cthe\u201d light.\",\"voice\":\"en_GB-alan-medium\"}";
    // The size limit is 32 MiB (32 * 1024 * 1024). With -f an HTTP error makes curl fail, so an
    // error page is not taken for audio.
    EXPECT_EQ(sandbox.log("curl").back(),
              json::array({"-sN", "-f", "--connect-timeout", "5", "--max-time", "30", "--max-filesize", "33554432",
                           "-X", "POST", url, "-H", "Content-Type: application/json", "-d", body, "-o", *file}));
    const auto requests = testing::TtsSandbox::log_file(log);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0]["body"], body);
    EXPECT_EQ(requests[0]["content_type"], "application/json");
}

TEST(TtsSynthesis, ServerAnswersOfAtMost1024BytesOrNoServerGiveNothing) {
    TtsSandbox sandbox;
    {
        // Exactly 1024 bytes is still too little; the limit itself is refused.
        testing::FakeVoiceServer server(testing::ServerSettings{{"FAKE_AUDIO_BYTES", "1024"}});
        EXPECT_FALSE(synthesize("A short error page.", DEFAULT_VOICE, 0, 175.0F, {false, server.port()}));
    }
    {
        testing::FakeVoiceServer server(testing::ServerSettings{{"FAKE_AUDIO_BYTES", "0"}});
        EXPECT_FALSE(synthesize("An empty answer.", DEFAULT_VOICE, 1, 175.0F, {false, server.port()}));
    }
    // The port is bound but not listening, so the connection is refused at once instead of running
    // into curl's timeout.
    EXPECT_FALSE(synthesize("Nobody listens.", DEFAULT_VOICE, 2, 175.0F, {false, sandbox.closed_port()}));
}

TEST(TtsSynthesis, AudioReachingTheBoundIsNeverKeptWhateverTheServerAnnounces) {
    TtsSandbox sandbox;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with a length" : "without a length");
        // 300 * 1024 * 1024 bytes. With a length the size is known before the body arrives;
        // without one only the bytes received can show that it is too much.
        testing::ServerSettings settings{{"FAKE_AUDIO_BYTES", "314572800"}};
        if (!announced) {
            settings["FAKE_NO_LENGTH"] = "1";
        }
        testing::FakeVoiceServer server(settings);
        const auto file = synthesize("A verse of 300 MB.", DEFAULT_VOICE, 0, 175.0F, {false, server.port()});
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().text, kAudioOverBoundText);
        // What was already written must be gone too, not only reported as an error.
        EXPECT_FALSE(fs::exists(sandbox.chunks() / "chunk_0000.wav"));
    }
    // Just under the bound is audio.
    testing::FakeVoiceServer server(testing::ServerSettings{{"FAKE_AUDIO_BYTES", std::to_string(kMaxPieceAudio - 1)}});
    EXPECT_TRUE(synthesize("A long verse.", DEFAULT_VOICE, 1, 175.0F, {false, server.port()}));
}

TEST(TtsSynthesis, PlaybackSpeed) {
    // "say" has already spoken at the wanted rate, so playing faster would apply it twice.
    EXPECT_EQ(playback_speed_text(350.0F, true), "1.00");
    // The speed is the rate divided by 175, to two decimals: 50 / 175 = 0.2857 gives "0.29" and
    // 500 / 175 = 2.857 gives "2.86".
    const struct {
        float rate;
        const char* speed;
    } cases[] = {{175.0F, "1.00"}, {350.0F, "2.00"}, {50.0F, "0.29"}, {500.0F, "2.86"}};
    for (const auto& c : cases) {
        EXPECT_EQ(playback_speed_text(c.rate, false), c.speed) << c.rate;
    }
}

TEST(TtsSynthesis, EngineChoiceWithoutStartingAServer) {
    TtsSandbox sandbox;
    TtsState tts;
    // No server, no environment: "say".
    tts.set_use_say(false);
    choose_engine(tts);
    EXPECT_TRUE(tts.use_say());
    // A server answers: the server.
    testing::FakeVoiceServer server;
    tts.set_piper_port(server.port());
    choose_engine(tts);
    EXPECT_FALSE(tts.use_say());
}

}  // namespace
}  // namespace lectaria
