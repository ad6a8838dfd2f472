// Tests on the voice server's fixed ports (8095 to 8104); ctest runs them one
// at a time.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/tcp_probe.h"
#include "tts/synthesis.h"
#include "tts/tts_startup.h"
#include "tts/voice_server.h"
#include "tts_sandbox.h"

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

TEST(TtsPorts, StartUpWithPort8095HeldStartsTheServerOn8096) {
    TtsSandbox sandbox;
    HeldPort held(8095);
    ASSERT_TRUE(held.held()) << "port 8095 is in use on this machine";
    ASSERT_FALSE(tcp_probe_loopback(8096, 300ms)) << "port 8096 is in use on this machine";
    sandbox.make_voice_env(true);
    const auto tts = std::make_shared<TtsState>();
    ::testing::internal::CaptureStderr();
    init_tts_engine(tts, ShellHandle(std::make_shared<testing::RecordingSink>()));
    ASSERT_TRUE(eventually([&] { return !sandbox.log("server-starts").empty(); }));
    const auto start = sandbox.log("server-starts").front();
    EXPECT_EQ(start["TTS_PORT"], "8096");
    // The script of the source tree: the build-time place comes before the home folder's.
    const fs::path script = fs::path(LECTARIA_SOURCE_DIR) / "services/piper-tts/server.py";
    EXPECT_EQ(start["argv"][1], script.string());
    EXPECT_EQ(start["MODEL_DIR"], (script.parent_path() / "models").string());
    EXPECT_EQ(PIPER_PORT.load(), 8096);
    ASSERT_TRUE(eventually([&] { return slot_child_running(*tts->server_process); }));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tts] Starting Piper server on port 8096\n"),
              std::string::npos);
    // Later loose checks ask port 8096, where the started server answers.
    EXPECT_TRUE(eventually([] { return piper_server_running(); }));
}

TEST(TtsPorts, StartUpUsesAServerAlreadyAnsweringOn8095) {
    TtsSandbox sandbox;
    ASSERT_FALSE(tcp_probe_loopback(8095, 300ms)) << "port 8095 is in use on this machine";
    sandbox.make_voice_env(true);
    auto server =
        Process::start({{TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
                        {{"TTS_PORT", "8095"}},
                        true,
                        false});
    ASSERT_TRUE(server);
    ASSERT_EQ(server->read_line(), "port 8095");
    EXPECT_TRUE(piper_health_strict());
    const auto tts = std::make_shared<TtsState>();
    ::testing::internal::CaptureStderr();
    init_tts_engine(tts, ShellHandle(std::make_shared<testing::RecordingSink>()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(PIPER_PORT.load(), 8095);
    EXPECT_FALSE(slot_child_running(*tts->server_process));
    server->kill();
    server->wait();
}

TEST(TtsPorts, StrictCheckNeedsTheEngineNamedPiper) {
    TtsSandbox sandbox;
    ASSERT_FALSE(tcp_probe_loopback(8095, 300ms)) << "port 8095 is in use on this machine";
    const struct {
        const char* body;
        bool strict;
    } cases[] = {{R"({"engine": "piper"})", true}, {R"({"voice": "piper"})", false}, {R"({"engine": "other"})", false}};
    for (const auto& c : cases) {
        auto server =
            Process::start({{TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
                            {{"TTS_PORT", "8095"}, {"FAKE_HEALTH_BODY", c.body}},
                            true,
                            false});
        ASSERT_TRUE(server);
        ASSERT_EQ(server->read_line(), "port 8095");
        PIPER_PORT = 8095;
        EXPECT_EQ(piper_health_strict(), c.strict) << c.body;
        EXPECT_TRUE(piper_server_running()) << c.body;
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
    EXPECT_FALSE(spawn_piper_server());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tts] Piper server.py not found or python missing\n");
    std::filesystem::current_path(working);
    TtsState tts;
    EXPECT_FALSE(start_piper_and_wait(tts));
}

TEST(TtsPorts, EngineChoiceStartsTheServerOrFallsBackToSay) {
    TtsSandbox sandbox;
    sandbox.make_voice_env(true);
    {
        TtsState tts;
        USE_SAY = true;
        choose_engine(tts);
        EXPECT_FALSE(USE_SAY);
        EXPECT_EQ(sandbox.log("server-starts").size(), 1U);
        // Answering now: chosen without another start.
        choose_engine(tts);
        EXPECT_FALSE(USE_SAY);
        EXPECT_EQ(sandbox.log("server-starts").size(), 1U);
    }
    // A server that never answers: "say" after the wait, the child stays in the slot.
    sandbox.control("server.silent");
    PIPER_PORT = sandbox.closed_port();
    TtsState tts;
    choose_engine(tts);
    EXPECT_TRUE(USE_SAY);
    EXPECT_EQ(sandbox.log("server-starts").size(), 2U);
    EXPECT_TRUE(slot_child_running(*tts.server_process));
    // Its start is not repeated while it runs.
    EXPECT_FALSE(start_piper_and_wait(tts));
    EXPECT_EQ(sandbox.log("server-starts").size(), 2U);
}

}  // namespace
}  // namespace lectaria
