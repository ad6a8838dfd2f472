// Tests on the voice server's ten ports (8095 to 8104 in the program; each
// test's own ten here, LECTARIA_TEST_VOICE_PORT of its sandbox).
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/tcp_probe.h"
#include "support/fake_engine.h"
#include "support/temp_folder.h"
#include "tts/enhanced_voice_setup.h"
#include "tts/prefetch_and_voices.h"
#include "tts/reading_commands.h"
#include "tts/synthesis.h"
#include "tts/tts_startup.h"
#include "tts/voice_port.h"
#include "tts/voice_server.h"
#include "tts_sandbox.h"
#include "tts_state_access.h"

namespace lectaria {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::eventually;
using testing::TtsSandbox;

// Holds a port: it accepts connections but never answers.
class HeldPort {
public:
    explicit HeldPort(std::uint16_t port) : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
        const int yes = 1;
        setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        held_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 16) == 0;
    }
    ~HeldPort() { close(socket_); }
    bool held() const { return held_; }

private:
    int socket_;
    bool held_ = false;
};

TEST(TtsPorts, TheFirstPortIs8095UnlessATestBuildMovesIt) {
#ifndef LECTARIA_TEST_BUILD
    GTEST_SKIP() << "only a test build moves the voice server's ports (-DLECTARIA_TEST_BUILD=ON)";
#endif
    const testing::ScopedVariable unset("LECTARIA_TEST_VOICE_PORT", "");
    g_unsetenv("LECTARIA_TEST_VOICE_PORT");
    EXPECT_EQ(first_voice_port(), 8095);
    const struct {
        const char* setting;
        std::uint16_t first;
    } cases[] = {{"20000", 20000}, {"65526", 65526}, {"65527", 8095}, {"0", 8095},
                 {"-1", 8095},     {"2000x", 8095},  {"", 8095},      {"99999999999", 8095}};
    for (const auto& c : cases) {
        g_setenv("LECTARIA_TEST_VOICE_PORT", c.setting, TRUE);
        EXPECT_EQ(first_voice_port(), c.first) << c.setting;
    }
}

TEST(TtsPorts, StartUpWithTheFirstPortHeldStartsTheServerOnTheNext) {
    TtsSandbox sandbox;
    const std::uint16_t first = sandbox.voice_port();
    const std::uint16_t next = sandbox.voice_port(1);
    HeldPort held(first);
    ASSERT_TRUE(held.held()) << "port " << first << " is in use on this machine";
    ASSERT_FALSE(tcp_probe_loopback(next, 300ms)) << "port " << next << " is in use on this machine";
    sandbox.make_voice_env(true);
    const auto tts = std::make_shared<TtsState>();
    ::testing::internal::CaptureStderr();
    init_tts_engine(tts, ShellHandle(std::make_shared<testing::RecordingSink>()));
    ASSERT_TRUE(eventually([&] { return !sandbox.log("server-starts").empty(); }));
    const auto start = sandbox.log("server-starts").front();
    EXPECT_EQ(start["TTS_PORT"], std::to_string(next));
    // The test build's own place comes before the home folder's.
    const fs::path script = sandbox.server_script();
    EXPECT_EQ(start["argv"][1], script.string());
    EXPECT_EQ(start["MODEL_DIR"], (script.parent_path() / "models").string());
    EXPECT_EQ(tts->piper_port(), next);
    ASSERT_TRUE(eventually([&] { return slot_child_running(testing::TtsStateAccess::server(*tts)); }));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tts] Starting Piper server on port " +
                                                            std::to_string(next) + "\n"),
              std::string::npos);
    // Later loose checks ask the next port, where the started server answers.
    EXPECT_TRUE(eventually([&] { return piper_server_running(tts->piper_port()); }));
}

// A script another user owns, where the program would look first, is never
// run: the server starts from the next place, the home folder's.
TEST(TtsPorts, AScriptOfAnotherUserIsNeverRun) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "planting a file of another user needs root";
    }
    TtsSandbox sandbox;
    sandbox.make_voice_env(true);
    ASSERT_EQ(chown(sandbox.server_script().c_str(), 65534, 0), 0);
    const fs::path home_script = sandbox.home() / ".lectaria/piper/server.py";
    fs::create_directories(home_script.parent_path());
    testing::write_file(home_script, "# the user's own\n");
    ::testing::internal::CaptureStderr();
    auto server = spawn_piper_server([](std::uint16_t) {});
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(server);
    EXPECT_NE(diagnostics.find("[tts] Not running the voice server script " + sandbox.server_script().string() +
                               ": it belongs to another user.\n"),
              std::string::npos)
        << diagnostics;
    ASSERT_TRUE(eventually([&] { return !sandbox.log("server-starts").empty(); }));
    const auto start = sandbox.log("server-starts").front();
    EXPECT_EQ(start["argv"][1], home_script.string());
    EXPECT_EQ(start["MODEL_DIR"], (home_script.parent_path() / "models").string());
    server->kill();
    server->wait();
}

TEST(TtsPorts, StartUpUsesAServerAlreadyAnsweringOnTheFirstPort) {
    TtsSandbox sandbox;
    const std::uint16_t first = sandbox.voice_port();
    ASSERT_FALSE(tcp_probe_loopback(first, 300ms)) << "port " << first << " is in use on this machine";
    sandbox.make_voice_env(true);
    auto server =
        Process::start({.argv = {TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
                        .environment = {{"TTS_PORT", std::to_string(first)}}});
    ASSERT_TRUE(server);
    ASSERT_EQ(server->read_line(), "port " + std::to_string(first));
    EXPECT_TRUE(piper_health_strict());
    const auto tts = std::make_shared<TtsState>();
    ::testing::internal::CaptureStderr();
    init_tts_engine(tts, ShellHandle(std::make_shared<testing::RecordingSink>()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(tts->piper_port(), first);
    EXPECT_FALSE(slot_child_running(testing::TtsStateAccess::server(*tts)));
    server->kill();
    server->wait();
}

// Both checks: any other local web service that answers "/health" on the
// port must not pass for the voice server, or every verse would be silent.
TEST(TtsPorts, HealthChecksNeedTheEngineNamedPiper) {
    TtsSandbox sandbox;
    const std::uint16_t first = sandbox.voice_port();
    ASSERT_FALSE(tcp_probe_loopback(first, 300ms)) << "port " << first << " is in use on this machine";
    const struct {
        const char* body;
        bool strict;
    } cases[] = {{R"({"engine": "piper"})", true}, {R"({"voice": "piper"})", false}, {R"({"engine": "other"})", false}};
    for (const auto& c : cases) {
        auto server = Process::start(
            {.argv = {TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
             .environment = {{"TTS_PORT", std::to_string(first)}, {"FAKE_HEALTH_BODY", c.body}}});
        ASSERT_TRUE(server);
        ASSERT_EQ(server->read_line(), "port " + std::to_string(first));
        EXPECT_EQ(piper_health_strict(), c.strict) << c.body;
        EXPECT_EQ(piper_server_running(first), c.strict) << c.body;
        // Another service on the port leaves the system voice in use.
        TtsState tts;
        choose_engine(tts);
        EXPECT_EQ(tts.use_say(), !c.strict) << c.body;
        server->kill();
        server->wait();
    }
}

TEST(TtsPorts, StartUpWithoutEnvironmentOnlyNotes) {
    TtsSandbox sandbox;
    const auto tts = std::make_shared<TtsState>();
    ::testing::internal::CaptureStderr();
    init_tts_engine(tts, ShellHandle(std::make_shared<testing::RecordingSink>()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tts] Enhanced voices not set up; Read Aloud will use macOS 'say'.\n");
    EXPECT_TRUE(sandbox.log("server-starts").empty());
}

// Only the environment's interpreter starts the server: a "python3" in the
// working folder or on PATH is never used.
TEST(TtsPorts, NoEnvironmentInterpreterStartsNothing) {
    TtsSandbox sandbox;
    const auto working = std::filesystem::current_path();
    std::filesystem::current_path(sandbox.bin());  // holds a "python3"
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(spawn_piper_server([](std::uint16_t) {}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tts] Piper server.py not found or python missing\n");
    std::filesystem::current_path(working);
    TtsState tts;
    EXPECT_FALSE(start_piper_and_wait(tts, std::chrono::steady_clock::now() + 10s));
}

TEST(TtsPorts, EngineChoiceStartsTheServerOrFallsBackToSay) {
    TtsSandbox sandbox;
    sandbox.make_voice_env(true);
    {
        TtsState tts;
        choose_engine(tts);
        EXPECT_FALSE(tts.use_say());
        EXPECT_EQ(sandbox.log("server-starts").size(), 1U);
        // Answering now: chosen without another start.
        choose_engine(tts);
        EXPECT_FALSE(tts.use_say());
        EXPECT_EQ(sandbox.log("server-starts").size(), 1U);
    }
    // A server that never answers: "say" after the wait, the child stays in the slot.
    sandbox.control("server.silent");
    TtsState tts;
    tts.set_piper_port(sandbox.closed_port());
    choose_engine(tts);
    EXPECT_TRUE(tts.use_say());
    EXPECT_EQ(sandbox.log("server-starts").size(), 2U);
    EXPECT_TRUE(slot_child_running(testing::TtsStateAccess::server(tts)));
    // Its start is not repeated while it runs.
    EXPECT_FALSE(start_piper_and_wait(tts, std::chrono::steady_clock::now() + 10s));
    EXPECT_EQ(sandbox.log("server-starts").size(), 2U);
}

// A voice server that accepts connections and never answers, on the port in
// use and as the one the engine choice starts: every probe counts against one
// limit, and the read command answers with the system voice within 10 s.
TEST(TtsPorts, AServerThatNeverAnswersHoldsAReadCommandAtMostTenSeconds) {
    TtsSandbox sandbox;
    const std::uint16_t last = sandbox.voice_port(9);
    HeldPort held(last);
    ASSERT_TRUE(held.held()) << "port " << last << " is in use on this machine";
    sandbox.make_voice_env(true);
    sandbox.control("server.silent");
    TtsState tts;
    tts.set_piper_port(last);
    tts.set_use_say(false);
    const auto sink = std::make_shared<testing::RecordingSink>();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(read_aloud_verses({{1, "A verse."}}, std::nullopt, std::nullopt, tts, ShellHandle(sink)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(tts.use_say());
    EXPECT_TRUE(eventually([&] { return sink->payloads("tts-verse-playing").size() == 2; }));
    EXPECT_EQ(sandbox.log("say").size(), 1U);
}

// The voice environment and what runs from it are used only from the user's
// own home, closed to other users: otherwise there are no enhanced voices
// (the status says so, no program from there runs) and the system voice reads.
TEST(TtsPorts, TheVoiceEnvironmentIsUsedOnlyFromAHomeClosedToOthers) {
    TtsSandbox sandbox;
    sandbox.make_voice_env(true);
    const fs::path environment = sandbox.home() / ".lectaria/piper-env";
    const fs::path ran = sandbox.root() / "environment-python-ran";
    testing::write_file(environment / "bin/python", "#!/bin/sh\necho \"$*\" >> '" + ran.string() + "'\nexit 0\n");
    fs::permissions(environment / "bin/python", fs::perms::owner_all);
    const auto restore = [&] {
        g_setenv("HOME", sandbox.home().c_str(), TRUE);
        chmod(sandbox.home().c_str(), 0700);
        chmod(environment.c_str(), 0755);
    };
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"HOME unset", [] { g_unsetenv("HOME"); }},
        {"a home others can write to", [&] { chmod(sandbox.home().c_str(), 0777); }},
        {"an environment folder others can write to", [&] { chmod(environment.c_str(), 0777); }},
        {"a relative HOME", [] { g_setenv("HOME", "home", TRUE); }},
    };
    for (const auto& c : cases) {
        restore();
        c.spoil();
        EXPECT_FALSE(venv_has_piper()) << c.what;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(spawn_piper_server([](std::uint16_t) {})) << c.what;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(enhanced_voices_status(sandbox.closed_port())["venv_ready"], false) << c.what;
        EXPECT_EQ(tts_status(sandbox.closed_port())["status"], "bootstrapping") << c.what;
        EXPECT_FALSE(fs::exists(ran)) << c.what << ": a program of the environment was run";
        TtsState tts;
        const auto sink = std::make_shared<testing::RecordingSink>();
        ASSERT_TRUE(read_aloud_verses({{1, "A verse."}}, std::nullopt, std::nullopt, tts, ShellHandle(sink)));
        EXPECT_TRUE(tts.use_say()) << c.what;
        EXPECT_TRUE(eventually([&] { return sink->payloads("tts-verse-playing").size() == 2; })) << c.what;
    }
    {
        restore();
        g_unsetenv("HOME");
        TtsState tts;
        const auto setup =
            setup_enhanced_voices(tts, ShellHandle(std::make_shared<testing::RecordingSink>()), real_ticker_clock());
        ASSERT_FALSE(setup);
        EXPECT_EQ(setup.error().text,
                  "Enhanced voices need a home folder of your own (HOME is not set, or other users can write to "
                  "it). Read Aloud uses the system voice.");
    }
    // The same environment in a home closed to others is used.
    restore();
    EXPECT_TRUE(venv_has_piper());
    EXPECT_TRUE(fs::exists(ran));
}

}  // namespace
}  // namespace lectaria
