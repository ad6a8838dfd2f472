/*
 * Puts three children in place that would outlast the test (a player started by a reading, and two
 * sleeps as prefetch and voice server), then checks that the exit hook leaves no child, no chunk
 * folder and one logged pkill call. The second test reaches the same cleanup with an empty
 * registry and through a state's destructor. Both run in a sandbox whose fake programs log their
 * arguments.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tts/reading_commands.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_state.h"
#include "tts_sandbox.h"
#include "tts_state_access.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::TtsSandbox;

// Sleeps 600 seconds, far past the waits here, so its disappearance shows that the cleanup killed
// it.
Process sleeper() {
    auto child = Process::start({.argv = {"sleep", "600"}, .capture_output = false});
    EXPECT_TRUE(child);
    return std::move(*child);
}

TEST(TtsExitCleanup, EndsThePlayerThePrefetchAndTheServerAndLeavesNoChild) {
    TtsSandbox sandbox;
    sandbox.control("afplay.seconds", "600");
    StateRegistry states;
    states.manage(std::make_shared<TtsState>());
    const auto tts = states.find<TtsState>();
    const auto sink = std::make_shared<testing::RecordingSink>();
    ASSERT_TRUE(
        read_aloud_verses({{1, "A verse."}, {2, "Another."}}, std::nullopt, std::nullopt, *tts, ShellHandle(sink)));
    // The player itself, not the synthesis before it: only then are all three children there.
    ASSERT_TRUE(
        eventually([&] { return testing::processes_matching("afplay.*" + sandbox.chunks().string()).size() == 1; }));
    ASSERT_TRUE(tts->keep_prefetch(sleeper()));
    ASSERT_TRUE(store_in_slot(testing::TtsStateAccess::server(*tts), sleeper()));
    // A synthesis child that just ended stays listed until GLib has reaped it.
    ASSERT_TRUE(eventually([] { return testing::own_children().size() == 3U; }));

    on_exit_stop_tts(states);
    EXPECT_TRUE(testing::TtsStateAccess::stop_requested(*tts));
    EXPECT_TRUE(eventually([] { return testing::own_children().empty(); }));
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
    EXPECT_EQ(sandbox.log("pkill"),
              std::vector<nlohmann::json>{nlohmann::json::array({"-9", "-f", "afplay.*" + sandbox.chunks().string()})});
    // Verse 1 gave the first event, and the stop adds one more. A reading that went on would
    // announce verse 2 and then its end, three in all.
    EXPECT_TRUE(eventually([&] { return sink->payloads("tts-verse-playing").size() == 2; }));
    // The state's reading() stays as it was until the player itself ends.
}

TEST(TtsExitCleanup, RunsWithNothingRegisteredAndWhenAStateIsReleased) {
    TtsSandbox sandbox;
    fs::create_directories(sandbox.chunks());
    on_exit_stop_tts(StateRegistry());
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
    EXPECT_EQ(sandbox.log("pkill").size(), 1U);

    fs::create_directories(sandbox.chunks());
    {
        // The block ends the state's life: the destructor alone must kill the server child, remove
        // the folder and make the second pkill call.
        TtsState released;
        ASSERT_TRUE(store_in_slot(testing::TtsStateAccess::server(released), sleeper()));
    }
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
    EXPECT_EQ(sandbox.log("pkill").size(), 2U);
    EXPECT_TRUE(eventually([] { return testing::own_children().empty(); }));
}

}  // namespace
}  // namespace lectaria
