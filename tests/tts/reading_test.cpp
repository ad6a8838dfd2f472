/*
 * Runs readings of verses and free text through fake programs and checks what the page is told,
 * which pieces are played and what is left behind. A read call returns while the reading goes on
 * beside the test. A verse is announced by an event before its audio is made, and an event with a
 * null id closes the reading. The running player and synthesis sit in slots of the state, where
 * pause, skip and stop reach them, so a test waits for the event and often for the filled slot
 * before it steers.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/process.h"
#include "support/fake_engine.h"
#include "support/temp_folder.h"
#include "tts/reading_commands.h"
#include "tts/synthesis.h"
#include "tts/tts_state.h"
#include "tts_sandbox.h"
#include "tts_state_access.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::eventually;
using testing::processes_matching;
using testing::TtsSandbox;

// Seconds the fake player runs: long enough that a verse ends only because the test pauses, skips,
// stops or replaces it.
constexpr const char* kForever = "600";

// The ids count up from first_id: verses(7, 3) gives 7, 8 and 9, all with the same text.
std::vector<VerseInput> verses(std::int64_t first_id, int count, const std::string& text = "A verse to read aloud.") {
    std::vector<VerseInput> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({first_id + i, text});
    }
    return list;
}

// The id is the caller's own, while the index counts from 0: the last verse of verses(7, 3) is
// playing(9, 2, 3).
json playing(std::int64_t id, std::int64_t index, std::int64_t total) {
    return {{"totalVerses", total}, {"verseId", id}, {"verseIndex", index}};
}

// The closing event carries a null id and neither index nor total, so it cannot equal a verse
// event.
const json kEnd = {{"verseId", nullptr}};

// One sandbox, state and event sink serve a whole test. A test with several readings must
// therefore count events from where the previous reading left off.
class TtsReading : public ::testing::Test {
public:
    // A player left reading goes on to its next verse; it must end before the sandbox goes.
    ~TtsReading() override { (void)stop_reading(*tts_); }

    std::vector<json> events() const { return sink_->payloads("tts-verse-playing"); }
    // A start past the end is cut to the size, giving an empty list where the iterator would
    // otherwise run beyond the vector.
    std::vector<json> events_from(std::size_t first) const {
        const auto all = events();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }
    // Counts from the start of the test and accepts more than `count`; false means that the wait
    // ran out.
    bool has_events(std::size_t count) const {
        return eventually([&] { return events().size() >= count; });
    }
    // Finds processes by the piece's path in their command line. A synthesis writing that piece
    // names the path too, so playing_in_slot also asks for a child in the player slot.
    std::vector<int> players() const { return processes_matching((sandbox_.chunks() / "chunk_").string()); }
    // This test's synthesis of a text holding `text` ("say" and curl name the file and the text).
    std::vector<int> slow_synthesis(const std::string& text = "SLOW") const {
        // Two patterns, because the order differs: "say" has the file before the text, while curl
        // has the text in -d and the file after it in -o.
        auto found = processes_matching(sandbox_.chunks().string() + ".*" + text);
        const auto curl = processes_matching(text + ".*" + sandbox_.chunks().string());
        found.insert(found.end(), curl.begin(), curl.end());
        return found;
    }
    // The player runs and is in the slot, where pause, skip and stop find it.
    bool playing_in_slot() const {
        // The guard lives until the lambda returns, so the slot and the process count are looked
        // at under one lock.
        return eventually([&] {
            auto slot = testing::TtsStateAccess::player(*tts_).lock();
            return slot && (*slot)->has_value() && players().size() == 1;
        });
    }
    // The player has no synthesis running: it has its piece, or none to make.
    bool no_synthesis() const {
        return eventually([&] {
            auto slot = testing::TtsStateAccess::synthesis(*tts_).lock();
            return slot && !(*slot)->has_value();
        });
    }
    // The verse player looks for a skip between verses and at every check of a
    // pause, never while it makes or plays a verse: once it has taken this mark
    // back, it is done with any verse it was making or playing.
    bool verse_player_holds() const {
        // In jump, -1 means that no skip is waiting. The mark must be set before the wait, or an
        // older -1 would be taken for the player's answer.
        testing::TtsStateAccess::mark_no_skip(*tts_);
        return eventually([&] { return testing::TtsStateAccess::jump(*tts_) == -1; });
    }
    // The voice is a system voice, but the engine depends on the state's port: with a voice server
    // there the pieces are .wav files, without one "say" writes .aiff files.
    Status read(const std::vector<VerseInput>& list, std::optional<float> rate = std::nullopt) {
        return read_aloud_verses(list, rate, std::string("Alex"), *tts_, shell_);
    }

    // Members are destroyed in reverse order, so the state goes first, while the sandbox's folders
    // and fake programs are still there.
    TtsSandbox sandbox_;
    std::shared_ptr<testing::RecordingSink> sink_ = std::make_shared<testing::RecordingSink>();
    ShellHandle shell_{sink_};
    std::unique_ptr<TtsState> tts_ = std::make_unique<TtsState>();
};

TEST_F(TtsReading, ThreeVersesReadToTheEnd) {
    ASSERT_TRUE(read(verses(7, 3)));
    // Three verses and the closing event make four.
    ASSERT_TRUE(has_events(4));
    EXPECT_EQ(events(), (std::vector<json>{playing(7, 0, 3), playing(8, 1, 3), playing(9, 2, 3), kEnd}));
    // The closing event can arrive before the state and the folder are cleared, so both are waited
    // for and not checked at once.
    ASSERT_TRUE(eventually([&] { return !tts_->reading(); }));
    EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", false}}));
    EXPECT_TRUE(eventually([&] { return !fs::exists(sandbox_.chunks()); }));
    std::vector<json> played;
    // A piece's file number is the verse's index, from 0 and padded to four digits.
    for (int i = 0; i < 3; ++i) {
        played.push_back(
            json::array({"-r", "1.00", (sandbox_.chunks() / ("chunk_000" + std::to_string(i) + ".aiff")).string()}));
    }
    EXPECT_EQ(sandbox_.log("afplay"), played);
    // Every "say" and player was reaped.
    EXPECT_TRUE(eventually([] { return testing::own_children().empty(); }));
}

TEST_F(TtsReading, PlayerSpeedFollowsTheEngineAndTheClampedRate) {
    testing::FakeVoiceServer server;
    tts_->set_piper_port(server.port());
    // The speeds fit rate / 175 with the rate held between 50 and 500: 350 / 175 is 2.00, 20 is
    // raised to 50 and gives 0.29, and 900 is lowered to 500 and gives 2.86. No rate at all plays
    // at 1.00.
    const struct {
        std::optional<float> rate;
        const char* speed;
    } cases[] = {{std::nullopt, "1.00"}, {350.0F, "2.00"}, {20.0F, "0.29"}, {900.0F, "2.86"}};
    for (const auto& c : cases) {
        const std::size_t before = events().size();
        ASSERT_TRUE(read(verses(1, 1), c.rate));
        ASSERT_TRUE(has_events(before + 2));
        // The player's arguments are "-r", the speed and the file, so the speed is at index 1.
        EXPECT_EQ(sandbox_.log("afplay").back()[1], c.speed);
        EXPECT_EQ(sandbox_.log("afplay").back()[2], (sandbox_.chunks() / "chunk_0000.wav").string());
    }
}

TEST_F(TtsReading, SkipGoesToTheClampedVerseANegativeIndexOnlyCutsTheVerse) {
    sandbox_.control("afplay.seconds", kForever);
    ASSERT_TRUE(read(verses(1, 5)));
    ASSERT_TRUE(has_events(1));
    ASSERT_TRUE(playing_in_slot());
    // A negative index names no target: it ends the running player, and the reading goes on with
    // the next verse, index 1.
    ASSERT_TRUE(skip_verse(-3, *tts_));
    ASSERT_TRUE(has_events(2));
    EXPECT_EQ(events()[1], playing(2, 1, 5));
    // 99 is past the end and becomes 4, the last index of five verses.
    ASSERT_TRUE(skip_verse(99, *tts_));
    ASSERT_TRUE(has_events(3));
    EXPECT_EQ(events()[2], playing(5, 4, 5));
    // The event comes before the player exists. The next skip only cuts what is playing, so
    // without this wait it could find nothing to cut.
    ASSERT_TRUE(playing_in_slot());
    // The same cut on the last verse leaves no next one, so the reading closes.
    ASSERT_TRUE(skip_verse(-3, *tts_));
    ASSERT_TRUE(has_events(4));
    EXPECT_EQ(events()[3], kEnd);
    EXPECT_TRUE(eventually([&] { return players().empty(); }));
}

TEST_F(TtsReading, PauseLeavesNoPlayerAndResumeGoesOnWithTheNextVerse) {
    sandbox_.control("afplay.seconds", kForever);
    ASSERT_TRUE(read(verses(1, 3)));
    ASSERT_TRUE(has_events(1));
    // Moves to index 1 first, so that resuming at index 2 can be told from starting over and from
    // repeating the paused verse.
    ASSERT_TRUE(skip_verse(1, *tts_));
    ASSERT_TRUE(has_events(2));
    ASSERT_TRUE(playing_in_slot());

    // A pause ends the player process and does not suspend it, so the rest of the paused verse is
    // not heard after resume.
    ASSERT_TRUE(pause_reading(*tts_));
    EXPECT_EQ(is_reading(*tts_), (json{{"paused", true}, {"playing", false}}));
    EXPECT_TRUE(eventually([&] { return players().empty(); }));
    // Still two events: a pause neither closes the reading nor announces another verse.
    EXPECT_EQ(events().size(), 2U);

    resume_reading(*tts_);
    ASSERT_TRUE(has_events(3));
    EXPECT_EQ(events()[2], playing(3, 2, 3));
    EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", true}}));
    ASSERT_TRUE(stop_reading(*tts_));
}

TEST_F(TtsReading, SkipWhilePausedEndsThePauseAndReadsTheChosenVerse) {
    sandbox_.control("afplay.seconds", kForever);
    ASSERT_TRUE(read(verses(1, 4)));
    ASSERT_TRUE(has_events(1));
    ASSERT_TRUE(playing_in_slot());
    ASSERT_TRUE(pause_reading(*tts_));
    ASSERT_TRUE(eventually([&] { return players().empty(); }));
    // The skip alone must end the pause; no resume call follows.
    ASSERT_TRUE(skip_verse(3, *tts_));
    ASSERT_TRUE(has_events(2));
    EXPECT_EQ(events()[1], playing(4, 3, 4));
    EXPECT_FALSE(tts_->paused());
    ASSERT_TRUE(stop_reading(*tts_));
}

TEST_F(TtsReading, StopLeavesNoPlayerNoFolderAndEndsWithNull) {
    sandbox_.control("afplay.seconds", kForever);
    ASSERT_TRUE(read(verses(1, 3)));
    ASSERT_TRUE(has_events(1));
    ASSERT_TRUE(playing_in_slot());
    ASSERT_TRUE(stop_reading(*tts_));
    // The state must be right as soon as stop_reading returns, while the players' end and the
    // closing event may come a little later.
    EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", false}}));
    EXPECT_TRUE(eventually([&] { return players().empty(); }));
    ASSERT_TRUE(has_events(2));
    EXPECT_EQ(events().back(), kEnd);
    EXPECT_FALSE(fs::exists(sandbox_.chunks()));
    // The pattern holds the chunk folder's path, so an afplay that plays something else does not
    // match.
    EXPECT_EQ(sandbox_.log("pkill").back(), json::array({"-9", "-f", "afplay.*" + sandbox_.chunks().string()}));
    EXPECT_TRUE(eventually([] { return testing::own_children().empty(); }));
}

TEST_F(TtsReading, StopWithNothingPlayingStillCleansUp) {
    fs::create_directories(sandbox_.chunks());
    ASSERT_TRUE(stop_reading(*tts_));
    EXPECT_FALSE(fs::exists(sandbox_.chunks()));
    EXPECT_EQ(sandbox_.log("pkill").size(), 1U);
    // Resume without a reading must not make the state claim that something plays.
    resume_reading(*tts_);
    EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", false}}));
}

TEST_F(TtsReading, AVerseWithAShortFileIsSkippedButStillAnnounced) {
    // The word SHORT makes the fake "say" leave a file too small to play.
    ASSERT_TRUE(read({{1, "First verse."}, {2, "A SHORT one."}, {3, "Third verse."}}));
    ASSERT_TRUE(has_events(4));
    EXPECT_EQ(events(), (std::vector<json>{playing(1, 0, 3), playing(2, 1, 3), playing(3, 2, 3), kEnd}));
    const auto played = sandbox_.log("afplay");
    ASSERT_EQ(played.size(), 2U);
    EXPECT_EQ(played[0][2], (sandbox_.chunks() / "chunk_0000.aiff").string());
    // The skipped verse leaves a gap in the numbers: the third verse keeps 0002, because the
    // number follows its index and not the count of played pieces.
    EXPECT_EQ(played[1][2], (sandbox_.chunks() / "chunk_0002.aiff").string());
}

TEST_F(TtsReading, AVoiceServerAnswering300MegabytesPerVerseNeverFillsTheChunkFolder) {
    testing::FakeVoiceServer server(
        testing::ServerSettings{{"FAKE_AUDIO_BYTES", "314572800"}, {"FAKE_NO_LENGTH", "1"}});
    tts_->set_piper_port(server.port());
    std::atomic<bool> done = false;
    std::uintmax_t most = 0;
    // Samples the folder every 5 ms while the reading runs, since a look at the end would miss a
    // file that had grown and was then deleted. The error code lets it pass over a folder that
    // does not exist yet or is already gone.
    std::thread watcher([&] {
        while (!done) {
            std::error_code error;
            std::uintmax_t held = 0;
            for (const auto& entry : fs::directory_iterator(sandbox_.chunks(), error)) {
                held += entry.is_regular_file(error) ? entry.file_size(error) : 0;
            }
            most = std::max(most, held);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(read(verses(1, 2)));
    // The result is kept and asserted later: an ASSERT here would leave the function before
    // join(), and destroying a joinable thread ends the program.
    const bool ended = has_events(3);
    done = true;
    // `most` is a plain integer, so it may be read only after the join.
    watcher.join();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(events(), (std::vector<json>{playing(1, 0, 2), playing(2, 1, 2), kEnd}));
    // The samples add up all files present at one time, so the first verse's cut-off audio must be
    // gone before the second's has grown.
    EXPECT_LE(most, kMaxPieceAudio);
    EXPECT_EQ(diagnostics,
              "[tts] Verse 1 skipped: the voice server's audio reached 32 MB, far more than a piece has.\n"
              "[tts] Verse 2 skipped: the voice server's audio reached 32 MB, far more than a piece has.\n");
    // Both verses were announced, yet neither cut-off piece reached the player.
    EXPECT_TRUE(sandbox_.log("afplay").empty());
}

TEST_F(TtsReading, AVerseThatFailsIsToldWithItsCause) {
    // Replaces the fake with one that fails at once; its status 3 must turn up in the message.
    testing::write_file(sandbox_.bin() / "say", "#!/bin/sh\nexit 3\n");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(read(verses(1, 1)));
    // Asserted only after the capture has ended, so that a failure does not leave stderr captured
    // for later tests.
    const bool ended = has_events(2);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(diagnostics, "[tts] Verse 1 skipped: say ended with status 3.\n");
}

// Our own "say" and "afplay" speak and play through espeak-ng and sox.
TEST_F(TtsReading, AMissingProgramIsNamedBeforeTheReadingStarts) {
    testing::FakeVoiceServer server;
    // sox is tried with both engines, because the player needs it whichever engine made the piece.
    // espeak-ng stands only in the system voice's row.
    const struct {
        const char* missing;
        bool with_server;
        const char* error;
    } cases[] = {
        {"espeak-ng", false,
         "Read-aloud needs the program espeak-ng, which is not installed. Install it and try again."},
        {"sox", false, "Read-aloud needs the program sox, which is not installed. Install it and try again."},
        {"sox", true, "Read-aloud needs the program sox, which is not installed. Install it and try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.missing) + (c.with_server ? " with the voice server" : " with the system voice"));
        // The system's programs, save the missing one, after the sandbox's fakes.
        const fs::path system = sandbox_.root() / (std::string("without-") + c.missing);
        fs::create_directories(system);
        for (const char* folder : {"/usr/bin", "/bin"}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                std::error_code exists;
                if (entry.path().filename() != c.missing) {
                    // Many systems have the same names in both folders. The error code takes the
                    // second, failing link in silence where the other overload would throw.
                    fs::create_symlink(entry.path(), system / entry.path().filename(), exists);
                }
            }
        }
        // The sandbox's folder comes first, so its fakes win over the linked system programs of
        // the same name.
        testing::ScopedVariable without("PATH", sandbox_.bin().string() + ":" + system.string());
        tts_->set_piper_port(c.with_server ? server.port() : sandbox_.closed_port());
        const Status started = read(verses(1, 2));
        // The failure is the call's own answer and not a skipped verse later on, so the page gets
        // no event.
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().text, c.error);
        ASSERT_FALSE(read_aloud("Free text.", std::nullopt, std::nullopt, *tts_));
        EXPECT_FALSE(tts_->reading());
    }
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(sandbox_.log("say").empty());
}

TEST_F(TtsReading, EmptyInputsStartNothing) {
    ASSERT_TRUE(read({}));
    // Text of white space alone counts as empty.
    ASSERT_TRUE(read_aloud(" \n\t ", std::nullopt, std::nullopt, *tts_));
    EXPECT_FALSE(tts_->reading());
    EXPECT_TRUE(sandbox_.log("say").empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(TtsReading, FreeTextIsReadPieceByPiece) {
    // Splits at sentence ends into two pieces. With the system voice the rate goes to "say" itself
    // as 350, and free text has no verse ids, so no event is sent.
    ASSERT_TRUE(read_aloud("The first sentence. And the second one!", 350.0F, std::nullopt, *tts_));
    ASSERT_TRUE(eventually([&] { return !tts_->reading(); }));
    const auto said = sandbox_.log("say");
    ASSERT_EQ(said.size(), 2U);
    EXPECT_EQ(said[0].back(), "The first sentence.");
    EXPECT_EQ(said[1].back(), "And the second one!");
    EXPECT_EQ(said[1][1], "350");
    EXPECT_EQ(sandbox_.log("afplay").size(), 2U);
    EXPECT_TRUE(events().empty());
}

// The window's toolkit sets the user's locale. In a decimal-comma one the
// speed handed to the real player must still be written with a point, or
// every verse with an enhanced voice is silent.
TEST_F(TtsReading, ADecimalCommaLocalePlaysEveryVerse) {
    const fs::path locales = sandbox_.root() / "locales";
    fs::create_directories(locales);
    // Compiles the locale into the sandbox, so the test does not depend on what the system has
    // installed.
    const auto made =
        run_process({.argv = {"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()}});
    ASSERT_TRUE(made && fs::exists(locales / "de_DE.UTF-8")) << (made ? made->output : made.error().text);
    // LOCPATH tells glibc where to look. Both variables must be set before setlocale, which reads
    // them when its second argument is an empty string.
    g_setenv("LOCPATH", locales.c_str(), TRUE);
    g_setenv("LC_ALL", "de_DE.UTF-8", TRUE);
    ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
    // Proves that the comma is really in force; otherwise the test would pass without testing
    // anything.
    char written[16];
    std::snprintf(written, sizeof written, "%.2f", 1.5);
    ASSERT_STREQ(written, "1,50") << "the locale does not write decimal commas";

    // The project's own player on sox, recording each run's arguments and exit status.
    const std::string real_player = (fs::path(LECTARIA_SOURCE_DIR) / "tools/voice-programs/afplay").string();
    // The wrapper passes all arguments on and then notes the first two and the exit status. $?
    // must be read right after the player, since the next command overwrites it.
    testing::write_file(sandbox_.bin() / "afplay", "#!/bin/sh\n\"" + real_player + "\" \"$@\"\necho \"$1 $2 $?\" >> '" +
                                                       (sandbox_.root() / "played.txt").string() + "'\n");
    fs::permissions(sandbox_.bin() / "afplay", fs::perms::owner_all);
    testing::FakeVoiceServer server;
    tts_->set_piper_port(server.port());
    ASSERT_TRUE(read(verses(1, 3), 350.0F));
    const bool ended = has_events(4);
    // Put back before the assertions, so that a failure does not leave decimal commas to the tests
    // that follow.
    setlocale(LC_ALL, "C");
    g_unsetenv("LC_ALL");
    g_unsetenv("LOCPATH");
    ASSERT_TRUE(ended);
    // 350 / 175 is written as 2.00 with a point, and the three zeros show that the real player
    // accepted each run.
    EXPECT_EQ(testing::read_file(sandbox_.root() / "played.txt"), "-r 2.00 0\n-r 2.00 0\n-r 2.00 0\n");
}

// A reading that replaces one inside a synthesis first ends that synthesis
// (the program and what it started), so the two never write the same file;
// the replaced reading's end is told before the newer reading begins.
TEST_F(TtsReading, AReplacingReadingEndsTheOldSynthesisFirst) {
    testing::FakeVoiceServer server;
    for (const bool with_server : {false, true}) {
        SCOPED_TRACE(with_server ? "voice server" : "say");
        tts_->set_piper_port(with_server ? server.port() : sandbox_.closed_port());
        const fs::path old_file = sandbox_.chunks() / (with_server ? "chunk_0001.wav" : "chunk_0001.aiff");
        // Verse 1 must end quickly, so that the reading soon reaches the slow synthesis of verse
        // 2.
        sandbox_.control("afplay.seconds", "0.05");
        const std::size_t before = events().size();
        ASSERT_TRUE(read({{1, "First verse."}, {2, "A SLOW verse."}, {3, "Third verse."}}));
        ASSERT_TRUE(has_events(before + 2));
        ASSERT_TRUE(eventually([&] { return !slow_synthesis("SLOW verse").empty(); }));
        // Set before the newer reading starts, so that its player stays for the checks below.
        sandbox_.control("afplay.seconds", kForever);
        // The newer verse is as slow to make and starts later: once it plays,
        // the old synthesis would have written its file.
        ASSERT_TRUE(read({{10, "The newer SLOW reading."}}));
        // Checked without waiting: the old synthesis must be gone when the read call returns, not
        // some time after.
        EXPECT_TRUE(slow_synthesis("SLOW verse").empty()) << "the old synthesis still runs";
        ASSERT_TRUE(playing_in_slot());
        EXPECT_FALSE(fs::exists(old_file)) << "the old synthesis wrote its file";
        EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", true}}));
        for (const json& played : sandbox_.log("afplay")) {
            EXPECT_EQ(played[2].get<std::string>().find("chunk_0001"), std::string::npos);
        }
        ASSERT_TRUE(stop_reading(*tts_));
        // Five events: two verses and the end of the old reading, then one verse and the end of
        // the new one. The order checked next shows that the old end came before the new
        // beginning.
        ASSERT_TRUE(has_events(before + 5));
        EXPECT_EQ(events_from(before),
                  (std::vector<json>{playing(1, 0, 3), playing(2, 1, 3), kEnd, playing(10, 0, 1), kEnd}));
        EXPECT_TRUE(eventually([&] { return !tts_->reading() && players().empty(); }));
    }
}

// Nothing to read still ends the reading it replaces: its end is told and its
// folder removed.
TEST_F(TtsReading, NothingToReadStillEndsTheReadingItReplaces) {
    const struct {
        // The cases take the fixture as an argument because the table is built once, while the
        // calls need its state and sink.
        const char* what;
        std::function<Status(TtsReading&)> replace;
    } cases[] = {
        {"blank text", [](TtsReading& t) { return read_aloud(" \n ", std::nullopt, std::nullopt, *t.tts_); }},
        {"no verses", [](TtsReading& t) { return t.read({}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = events().size();
        ASSERT_TRUE(read({{1, "A SLOW verse."}}));
        ASSERT_TRUE(eventually([&] { return !slow_synthesis().empty(); }));
        ASSERT_TRUE(fs::exists(sandbox_.chunks()));
        ASSERT_TRUE(c.replace(*this));
        // No wait here: the closing event must be out and the folder gone by the time the
        // replacing call returns.
        EXPECT_EQ(events_from(before), (std::vector<json>{playing(1, 0, 1), kEnd}));
        EXPECT_FALSE(fs::exists(sandbox_.chunks()));
        EXPECT_EQ(is_reading(*tts_), (json{{"paused", false}, {"playing", false}}));
        EXPECT_TRUE(slow_synthesis().empty());
    }
}

// A pause sent right after a skip holds: the reading does not go on.
TEST_F(TtsReading, APauseRightAfterASkipHolds) {
    sandbox_.control("afplay.seconds", kForever);
    // With no gap the pause can overtake the skip before the player has seen it; 20 ms gives the
    // player time to take it first. The pause must hold either way.
    for (const int gap : {0, 20}) {
        SCOPED_TRACE(gap);
        ASSERT_TRUE(read(verses(1, 3)));
        ASSERT_TRUE(playing_in_slot());
        ASSERT_TRUE(skip_verse(1, *tts_));
        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        ASSERT_TRUE(pause_reading(*tts_));
        // Once the player has taken the skip and is seen holding, a reading
        // that went on would be playing the next verse.
        ASSERT_TRUE(eventually([&] { return testing::TtsStateAccess::jump(*tts_) == -1; }));
        ASSERT_TRUE(verse_player_holds()) << "the reading went on after the pause";
        ASSERT_TRUE(eventually([] { return testing::own_children().empty(); }));
        EXPECT_TRUE(players().empty()) << "the reading went on after the pause";
        EXPECT_EQ(is_reading(*tts_), (json{{"paused", true}, {"playing", false}}));
        // Resuming must start a player again, which shows that the reading was held and not ended.
        // The second round's read then replaces the reading left playing here.
        resume_reading(*tts_);
        EXPECT_TRUE(playing_in_slot());
    }
}

// A pause that comes while a piece is being synthesized holds, and that piece
// is played after resume (for verses and for free text).
TEST_F(TtsReading, APauseDuringSynthesisHoldsAndThePiecePlaysAfterResume) {
    const struct {
        const char* what;
        std::function<Status(TtsReading&)> start;
        // Shows the player at or past the point where it would play the piece.
        std::function<bool(TtsReading&)> past_the_piece;
    } cases[] = {
        {"verses",
         [](TtsReading& t) {
             return t.read({{1, "A SLOW verse."}, {2, "Second verse."}});
         },
         [](TtsReading& t) { return t.verse_player_holds(); }},
        // The piece player gives no later sign than taking its piece.
        {"free text",
         [](TtsReading& t) {
             return read_aloud("A SLOW piece to read. And a second piece.", std::nullopt, std::nullopt, *t.tts_);
         },
         [](TtsReading& t) { return t.no_synthesis(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker of the first round would otherwise make the second believe that its synthesis
        // had already finished.
        fs::remove(sandbox_.root() / "say-slow.done");
        const std::size_t played = sandbox_.log("afplay").size();
        ASSERT_TRUE(c.start(*this));
        ASSERT_TRUE(eventually([&] { return !slow_synthesis().empty(); }));
        ASSERT_TRUE(pause_reading(*tts_));
        // The marker appears although the reading is paused: a pause lets a running synthesis
        // finish, so its piece is there to play after resume.
        ASSERT_TRUE(eventually([&] { return fs::exists(sandbox_.root() / "say-slow.done"); }));
        ASSERT_TRUE(c.past_the_piece(*this));
        EXPECT_EQ(sandbox_.log("afplay").size(), played) << "played while paused";
        EXPECT_EQ(is_reading(*tts_), (json{{"paused", true}, {"playing", false}}));
        resume_reading(*tts_);
        ASSERT_TRUE(eventually([&] { return !tts_->reading(); }));
        const auto log = sandbox_.log("afplay");
        // Two pieces in each case, and the first one logged is chunk_0000: the piece made during
        // the pause was neither lost nor played twice.
        ASSERT_EQ(log.size(), played + 2);
        EXPECT_EQ(log[played][2], (sandbox_.chunks() / "chunk_0000.aiff").string());
    }
}

}  // namespace
}  // namespace lectaria

namespace lectaria {
namespace {

TEST(TtsReadingPoisoned, APoisonedPlayerSlotAnswersThePoisonText) {
    testing::TtsSandbox sandbox;
    TtsState tts;
    // Leaving the block by an exception while the guard is alive poisons the slot; a normal unlock
    // would not.
    try {
        auto guard = testing::TtsStateAccess::player(tts).lock();
        throw std::runtime_error("a task failed while holding the slot");
    } catch (const std::runtime_error&) {
    }
    const ShellHandle shell(std::make_shared<testing::RecordingSink>());
    const std::string poisoned = "poisoned lock: another task failed inside";
    // The calls in a braced list run from left to right, so the stop comes last, after the skip to
    // index 2.
    const Status answers[] = {
        read_aloud_verses({{1, "A verse."}}, std::nullopt, std::nullopt, tts, shell),
        read_aloud("Some text.", std::nullopt, std::nullopt, tts),
        pause_reading(tts),
        skip_verse(2, tts),
        stop_reading(tts),
    };
    for (const Status& answer : answers) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, poisoned);
    }
    // Both requests were recorded although their calls failed: they do not depend on getting the
    // player slot. The later stop also leaves the skip's target, 2, in place.
    EXPECT_TRUE(testing::TtsStateAccess::stop_requested(tts));
    EXPECT_EQ(testing::TtsStateAccess::jump(tts), 2);
    EXPECT_TRUE(sandbox.log("say").empty());
    // The failed calls must leave neither a pause nor a reading behind, and a resume after them
    // changes nothing.
    resume_reading(tts);
    EXPECT_EQ(is_reading(tts), (nlohmann::json{{"paused", false}, {"playing", false}}));
}

}  // namespace
}  // namespace lectaria
