/*
 * Drives the set-up of the enhanced voices from request to running server, with fake python3, pip
 * and xcode-select programs in a sandbox. A request answers at once while a thread makes the
 * environment, installs the packages, sends progress events and at last starts the server. The
 * tests therefore wait for that thread before they compare the events, the programs' logs and the
 * captured stderr. Control files in the sandbox make single programs fail, and a quick clock lets
 * the ticker's 45 seconds pass in a moment.
 */
#include "tts/enhanced_voice_setup.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "tts/tts_state.h"
#include "tts_sandbox.h"
#include "tts_state_access.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::eventually;
using testing::TtsSandbox;

constexpr const char* kInstalling = "Downloading voice engine \u2014 this may take a minute...";

// Events are compared as whole objects, so a missing or additional key fails a test just as a
// wrong value does.
json progress(const char* stage, const std::string& message, int percent) {
    return {{"message", message}, {"percent", percent}, {"stage", stage}};
}

// Ticker time that moves on by exactly each pause asked for, while the pause
// itself takes a few real milliseconds: the ticker's 45 s pass at once.
TickerClock quick_ticker_clock() {
    // Both functions hold the same counter through the shared pointer, so copies of the clock
    // still agree on the time. A pause of 3000 ms adds 3000 to the counter but takes only 10 ms.
    const auto passed = std::make_shared<std::atomic<std::int64_t>>(0);
    const auto started = std::chrono::steady_clock::now();
    return {[passed](std::chrono::milliseconds pause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                passed->fetch_add(pause.count());
            },
            [passed, started] { return started + std::chrono::milliseconds(passed->load()); }};
}

// Holds one sandbox, one event sink and one TtsState for a test; the events of all set-ups in that
// test add up in the sink.
class TtsSetup : public ::testing::Test {
protected:
    std::vector<json> events() const { return sink_->payloads("tts-setup-progress"); }
    // Waits for the set-up thread to finish, with its server start.
    bool setup_ended() const {
        // The two minutes are only an upper limit for slow machines.
        return eventually([&] { return !tts_.setup_running(); }, std::chrono::seconds(120));
    }
    // Starts a set-up that installs, waits for its end and answers what it wrote to stderr.
    std::string install() {
        ::testing::internal::CaptureStderr();
        // The capture is already on here, so the first line of the set-up is caught too. It may
        // end only after the thread has, as the thread goes on writing to stderr after this call
        // has answered.
        const auto answer = setup_enhanced_voices(tts_, shell_, clock_);
        EXPECT_TRUE(answer);
        // A failed answer is not dereferenced: it is compared as a null value, so the test reports
        // it and goes on.
        EXPECT_EQ(answer ? *answer : json(), (json{{"status", "setting_up"}}));
        // A second request while the first works starts nothing.
        EXPECT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "setting_up"}}));
        EXPECT_TRUE(setup_ended());
        return ::testing::internal::GetCapturedStderr();
    }

    // "creating-venv" 5, "installing" 15, the ticker's ticks ("installing" with
    // percents rising from 15 to 85), then the final event.
    void expect_installation_events(const json& final_event) const {
        const auto list = events();
        ASSERT_GE(list.size(), 3U);
        EXPECT_EQ(list[0], progress("creating-venv", "Setting up voice engine...", 5));
        EXPECT_EQ(list[1], progress("installing", kInstalling, 15));
        EXPECT_EQ(list.back(), final_event);
        // The ticks must rise strictly from the 15 of the event before them: the first has to be
        // at least 16, and 85 is still allowed for the last.
        int last = 15;
        // Starts after the two opening events and stops before the final one, which is checked
        // above.
        for (std::size_t i = 2; i + 1 < list.size(); ++i) {
            EXPECT_EQ(list[i]["stage"], "installing");
            EXPECT_EQ(list[i]["message"], kInstalling);
            EXPECT_GT(list[i]["percent"].get<int>(), last);
            EXPECT_LE(list[i]["percent"].get<int>(), 85);
            last = list[i]["percent"].get<int>();
        }
        // Two opening events, fifteen ticks and the final event make 18.
        EXPECT_EQ(list.size(), 18U);  // fifteen ticks, one every 3 s of the 45
    }

    // Members are destroyed in reverse order, so the sandbox outlives the state that works with
    // its folders and programs.
    TtsSandbox sandbox_;
    std::shared_ptr<testing::RecordingSink> sink_ = std::make_shared<testing::RecordingSink>();
    ShellHandle shell_{sink_};
    TtsState tts_;
    TickerClock clock_ = quick_ticker_clock();
};

TEST_F(TtsSetup, AFailedInstallSendsTicksThenTheErrorAndRemovesTheEnvironment) {
    sandbox_.control("pip.fail");
    const std::string diagnostics = install();
    expect_installation_events(progress("error", "Voice engine install failed. Check your internet connection.", 0));
    // A failed install must not leave a half-filled environment behind for the next request to
    // find.
    EXPECT_FALSE(fs::exists(sandbox_.home() / ".lectaria/piper-env"));

    const std::string env = (sandbox_.home() / ".lectaria/piper-env").string();
    // Comparing the whole log also shows that python3 ran just once.
    EXPECT_EQ(sandbox_.log("python3"), std::vector<json>{json::array({"-m", "venv", env})});
    EXPECT_EQ(sandbox_.log("pip"), std::vector<json>{json::array({"install", "--only-binary=:all:", "--progress-bar",
                                                                  "off", "piper-tts", "onnxruntime"})});
    EXPECT_NE(diagnostics.find("[tts] First launch: setting up voice engine...\n"), std::string::npos);
    // The first line break is pip's own, the second ends the log line.
    EXPECT_NE(diagnostics.find("[tts] pip install stderr: pip boom\n\n"), std::string::npos);
    EXPECT_NE(diagnostics.find("[tts] enhanced-voices setup failed: Voice engine install failed. Check your internet "
                               "connection.\n"),
              std::string::npos);
    EXPECT_TRUE(sandbox_.log("server-starts").empty());
    // venv creation and pip were reaped.
    EXPECT_TRUE(testing::own_children().empty());
}

TEST_F(TtsSetup, ASuccessfulInstallCompletesAndStartsTheServer) {
    const std::string diagnostics = install();
    expect_installation_events(progress("complete", "Voice engine ready!", 100));
    EXPECT_NE(diagnostics.find("[tts] Voice engine setup complete.\n"), std::string::npos);
    // The server is started with the environment's own interpreter, by absolute path.
    ASSERT_TRUE(eventually([&] { return !sandbox_.log("server-starts").empty(); }));
    // The fake server writes its entry once it is running, which can be later than the end of the
    // set-up thread; hence the wait.
    const auto starts = sandbox_.log("server-starts");
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_EQ(starts[0]["argv"][0], (sandbox_.home() / ".lectaria/piper-env/bin/python").string());
    EXPECT_TRUE(slot_child_running(testing::TtsStateAccess::server(tts_)));

    // Now ready: the next request starts nothing more.
    const std::size_t sent = events().size();
    EXPECT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "already_ready"}}));
    EXPECT_EQ(sandbox_.log("server-starts").size(), 1U);
    // A ready environment sends no event at all, not even a second completion.
    EXPECT_EQ(events().size(), sent);
}

TEST_F(TtsSetup, FailuresBeforeTheInstall) {
    // venv creation fails: its error output ends the set-up.
    sandbox_.control("venv.fail");
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "setting_up"}}));
    ASSERT_TRUE(setup_ended());
    // No installing event and no tick: the failure comes before pip. The message keeps the line
    // break of the tool's output.
    EXPECT_EQ(events(), (std::vector<json>{progress("creating-venv", "Setting up voice engine...", 5),
                                           progress("error", "Failed to create venv: venv boom\n", 0)}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "[tts] enhanced-voices setup failed: Failed to create venv: venv boom\n"),
              std::string::npos);

    // No python3 at all: only the first event, and the text on stderr.
    fs::remove(sandbox_.bin() / "python3");
    // With the fake gone, a python3 elsewhere on the search path would be found instead, so the
    // path is cut down to the sandbox.
    g_setenv("PATH", sandbox_.bin().c_str(), TRUE);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "setting_up"}}));
    ASSERT_TRUE(setup_ended());
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    // Two events are left from the first failure and one is new, so this failure sends no error
    // event to the page.
    EXPECT_EQ(events().size(), 3U);
    EXPECT_EQ(events().back(), progress("creating-venv", "Setting up voice engine...", 5));
    EXPECT_NE(diagnostics.find("[tts] enhanced-voices setup failed: python3 not found: "), std::string::npos);
    EXPECT_NE(diagnostics.find(". Install Xcode Command Line Tools.\n"), std::string::npos);

    // Without the tools nothing starts.
    sandbox_.control("xcode-select.exit", "2");
    // This refusal is the answer of the call itself, where the failures above came up only after
    // the request had been accepted.
    const auto refused = setup_enhanced_voices(tts_, shell_, clock_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
              "Enhanced voices need Apple's Command Line Tools. Install them first, then try again.");
}

TEST_F(TtsSetup, AnEnvironmentWithoutThePackageIsRebuilt) {
    sandbox_.make_voice_env(false);
    testing::write_file(sandbox_.home() / ".lectaria/piper-env/stale", "x");
    // A failing pip ends the run before a server start; this test is about the rebuilding only.
    sandbox_.control("pip.fail");
    const std::string diagnostics = install();
    EXPECT_NE(diagnostics.find("[tts] Existing venv missing piper, recreating...\n[tts] First launch: setting up voice "
                               "engine...\n"),
              std::string::npos);
    // One call of python3 means that the environment was made anew and not just filled up.
    EXPECT_EQ(sandbox_.log("python3").size(), 1U);
}

TEST_F(TtsSetup, AReadyEnvironmentOnlyStartsTheServer) {
    sandbox_.make_voice_env(true);
    EXPECT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "already_ready"}}));
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(sandbox_.log("python3").empty());
    // The answer can come before the server has written its entry, so the entry is waited for.
    ASSERT_TRUE(eventually([&] { return sandbox_.log("server-starts").size() == 1; }));
    // The started server still runs: a second request starts no other.
    EXPECT_EQ(*setup_enhanced_voices(tts_, shell_, clock_), (json{{"status", "already_ready"}}));
    EXPECT_EQ(sandbox_.log("server-starts").size(), 1U);
}

TEST_F(TtsSetup, StatusAndTheToolsInstaller) {
    EXPECT_EQ(
        enhanced_voices_status(sandbox_.closed_port()),
        (json{{"active_engine", "say"}, {"clt_installed", true}, {"server_running", false}, {"venv_ready", false}}));
    // The engine follows from whether a server answers on the port. The environment is still
    // missing here, yet the active engine changes from say to piper.
    testing::FakeVoiceServer server;
    EXPECT_EQ(
        enhanced_voices_status(server.port()),
        (json{{"active_engine", "piper"}, {"clt_installed", true}, {"server_running", true}, {"venv_ready", false}}));

    EXPECT_EQ(*install_command_line_tools(), (json{{"status", "already_installed"}}));
    // This exit code is for the -p query alone, so the tools count as missing while the --install
    // call still succeeds.
    sandbox_.control("xcode-select-p.exit", "2");
    EXPECT_EQ(*install_command_line_tools(), (json{{"status", "installer_opened"}}));
    EXPECT_EQ(sandbox_.log("xcode-select").back(), json::array({"--install"}));
    // An installer that could not open says why; that is the answer, not "installer_opened".
    sandbox_.control("xcode-select--install.exit", "1");
    sandbox_.control("xcode-select.stderr", "no desktop package installer answers; install python3-venv\n");
    const auto refused = install_command_line_tools();
    ASSERT_FALSE(refused);
    // The line break at the end of the program's stderr is cut off in the answer.
    EXPECT_EQ(refused.error().text,
              "Could not open the installer: no desktop package installer answers; install python3-venv");
    fs::remove(sandbox_.bin() / "xcode-select");
    // As with python3 above, no other xcode-select may be found on the path.
    g_setenv("PATH", sandbox_.bin().c_str(), TRUE);
    const auto missing = install_command_line_tools();
    ASSERT_FALSE(missing);
    // rfind from position 0 tests for a beginning; the rest of the text comes from the failed
    // start and is left open.
    EXPECT_EQ(missing.error().text.rfind("Could not open the installer: ", 0), 0U);
}

TEST(TtsSetupTicker, PercentGrowsWithTime) {
    // The values fit 15 + 70 * seconds / 45 with the fraction cut off: 3 s gives 19.67, so 19, and
    // 42 s gives 80.33, so 80. A step of 3 s adds about 4.67, which is why successive ticks always
    // differ.
    EXPECT_EQ(ticker_percent(0.0), 15U);
    EXPECT_EQ(ticker_percent(3.0), 19U);
    EXPECT_EQ(ticker_percent(42.0), 80U);
    EXPECT_EQ(ticker_percent(45.0), 85U);
    // Results outside the unsigned 32-bit range stop at its ends, 0 and 4294967295, since
    // converting such a double directly would be undefined.
    EXPECT_EQ(ticker_percent(-1e9), 0U);
    EXPECT_EQ(ticker_percent(1e300), 4294967295U);
}

}  // namespace
}  // namespace lectaria
