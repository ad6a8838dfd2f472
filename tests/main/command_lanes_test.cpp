/*
 * Shows that commands are spread over lanes which each run in order and do not wait for one
 * another. The first tests push plain jobs and read the command table; the fixture tests send real
 * commands, block one lane on an outside program that is slow or silent, and time library commands
 * meanwhile. Each of those tests must first see the slow command under way, then measure, then let
 * it finish or fail, because a slow command that ended early would prove nothing.
 */
#include "main/command_lanes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "support/content_fixture.h"
#include "support/fake_engine.h"
#include "tts/tts_state.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

TEST(CommandLanes, EachLaneKeepsItsOrderAndABusyLaneHoldsUpNoOther) {
    CommandLanes lanes;
    std::promise<void> release_engine;
    std::promise<void> library_done;
    std::vector<std::string> library;
    std::vector<std::string> engine;
    // Blocks the engine lane until release_engine is set, so ai_explain has to queue behind it. If
    // the library jobs shared this lane, library_done would not be set and the wait below would
    // hang.
    lanes.push("ai_query", [&] {
        release_engine.get_future().wait();
        engine.push_back("ai_query");
    });
    std::promise<void> engine_done;
    lanes.push("ai_explain", [&] {
        engine.push_back("ai_explain");
        engine_done.set_value();
    });
    lanes.push("get_chapter", [&] { library.push_back("get_chapter"); });
    // A name missing from the table is pushed between two library commands to show that it takes
    // its turn among them: the expected order has it second of three.
    lanes.push("no_such_command", [&] { library.push_back("no_such_command"); });
    lanes.push("add_note", [&] {
        library.push_back("add_note");
        library_done.set_value();
    });
    library_done.get_future().wait();
    EXPECT_EQ(library, (std::vector<std::string>{"get_chapter", "no_such_command", "add_note"}));
    // The first engine job is still waiting ahead of its push_back, so the vector can be read here
    // without a lock.
    EXPECT_TRUE(engine.empty());
    release_engine.set_value();
    engine_done.get_future().wait();
    EXPECT_TRUE(lanes.stop_within(10s));
    EXPECT_EQ(engine, (std::vector<std::string>{"ai_query", "ai_explain"}));
}

TEST(CommandLanes, TheCommandTableNamesEachCommandsLane) {
    EXPECT_EQ(command_lane("get_chapter"), CommandLane::Library);
    EXPECT_EQ(command_lane("set_setting"), CommandLane::Library);
    for (const char* name :
         {"install_ollama", "start_ollama", "pull_ollama_model", "ai_query", "translate_chapter", "ai_explain"}) {
        EXPECT_EQ(command_lane(name), CommandLane::Engine) << name;
    }
    for (const char* name : {"check_ollama_status", "check_ollama_installed"}) {
        EXPECT_EQ(command_lane(name), CommandLane::EngineProbe) << name;
    }
    // The loop checks one direction only: a command with a Tts parameter must be on the ReadAloud
    // lane. The fixed total covers the other direction, so a command without such a parameter that
    // joins or leaves the lane changes the count and fails the test.
    int read_aloud = 0;
    for (const CommandDeclaration& command : command_table()) {
        const bool tts = std::any_of(command.params.begin(), command.params.end(),
                                     [](const ParamDeclaration& param) { return param.kind == ParamKind::Tts; });
        if (tts) {
            EXPECT_EQ(command.lane, CommandLane::ReadAloud) << command.name;
        }
        read_aloud += command.lane == CommandLane::ReadAloud ? 1 : 0;
    }
    EXPECT_EQ(read_aloud, 14);
}

// A loopback port that accepts connections and never answers: the kernel
// completes them, nobody reads.
class SilentListener {
public:
    // The port in the zeroed address is 0, which asks the kernel to pick a free one; getsockname
    // then reads the choice back. The backlog of 16 lets clients finish connecting although accept
    // is not called.
    SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 16);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(socket_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int socket_;
    std::uint16_t port_ = 0;
};

// Read-aloud's chunk folder of one test, set before the harness (which may
// hold a read-aloud state that removes it at its end) and kept until after it.
struct OwnChunkFolder {
    // Must stay ahead of chunk_setting, whose initializer reads this folder's path; members are
    // built in the order they are declared.
    testing::TempFolder chunk_parent;
    testing::ScopedVariable chunk_setting{"LECTARIA_TEST_CHUNK_DIR", (chunk_parent.path() / "chunks").string()};
};

// The program's commands on its lanes over the small library, with a program
// folder first on PATH, an empty home folder and a chunk folder of its own.
class CommandLanesTest : private OwnChunkFolder, public testing::LibraryTest<testing::EngineTest<>> {
protected:
    struct Pending {
        std::future<CommandResult> answer;
        Clock::time_point sent;
    };

    // Queues a command on its lane and returns at once. The job runs later on another thread, so
    // it copies the name and arguments and shares ownership of the promise. The clock is read
    // before the push, so a measured time includes waiting in the lane as well as running.
    Pending send(const std::string& name, const json& arguments = json::object()) {
        auto answered = std::make_shared<std::promise<CommandResult>>();
        Pending pending{answered->get_future(), Clock::now()};
        lanes.push(name, [this, name, arguments, answered] { answered->set_value(h.call(name, arguments)); });
        return pending;
    }

    // A content command and two study ones, each answered at its usual speed
    // while `slow` waits on its outside program; the times go to the log.
    void expect_library_answered_meanwhile(const std::string& scenario, Pending& slow) {
        // Asked directly through the harness, not through a lane, to get a real verse id for the
        // note before any timing starts.
        const json verse = h.value("get_chapter", {{"book", "Alma"}, {"chapter", 32}}).at(0);
        const std::vector<std::pair<std::string, json>> requests = {
            {"get_chapter", {{"book", "Alma"}, {"chapter", 32}}},
            {"search_lectaria", {{"q", "faith"}}},
            {"add_note", {{"verseId", verse.at("id")}, {"text", "Answered meanwhile."}}},
        };
        std::cout << "[ lanes ] " << scenario << ":";
        for (const auto& [name, arguments] : requests) {
            Pending pending = send(name, arguments);
            // A failed ASSERT returns from this helper only; the calling test carries on after it.
            ASSERT_EQ(pending.answer.wait_for(2s), std::future_status::ready) << scenario << ": " << name;
            EXPECT_TRUE(pending.answer.get()) << name;
            const auto took = std::chrono::duration<double, std::milli>(Clock::now() - pending.sent).count();
            std::cout << " " << name << " " << took << " ms";
        }
        std::cout << std::endl;
        // A wait of zero seconds just polls. The slow command must still be unanswered, or the
        // quick answers above would not show that the lanes are independent.
        EXPECT_EQ(slow.answer.wait_for(0s), std::future_status::timeout) << scenario << " ended too soon to show it";
    }

    void put_program(const std::string& name, const std::string& script) {
        fs::create_directories(folder / "bin");
        testing::write_file(folder / "bin" / name, "#!/bin/sh\n" + script + "\n");
        fs::permissions(folder / "bin" / name, fs::perms::owner_all);
    }

    testing::ScopedVariable home_{"HOME", (folder / "home").string()};
    testing::ScopedVariable path_{"PATH", (folder / "bin").string() + ":/usr/bin:/bin"};
    // Declared last so that it is destroyed first, while the environment settings above and the
    // inherited harness that queued jobs call into still exist.
    CommandLanes lanes;
};

TEST_F(CommandLanesTest, AnAnswerTheEngineTakesThirtySecondsOverHoldsUpNoLibraryCommand) {
    // Held in an optional so that the test can destroy the engine halfway through, while the
    // question is still waiting on it.
    std::optional<testing::FakeEngine> engine(
        json{{"/api/generate", {{{"delay_ms", 30000}, {"body", R"({"response":"Late."})"}}}}});
    Pending question = send("ai_query", {{"prompt", "What is faith?"}});
    // Waits until the request has arrived. Without this the library commands could be answered
    // before the engine lane was busy at all.
    ASSERT_TRUE(testing::eventually([&] { return engine->requests().size() == 1; }));
    expect_library_answered_meanwhile("ai_query waiting 30 s", question);
    // The engine goes away: the question fails at once instead of after its wait.
    engine.reset();
    ASSERT_EQ(question.answer.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(question.answer.get());
}

TEST_F(CommandLanesTest, TheEngineProbesAnswerWhileAQuestionWaitsThirtySeconds) {
    std::optional<testing::FakeEngine> engine(
        json{{"/api/generate", {{{"delay_ms", 30000}, {"body", R"({"response":"Late."})"}}}},
             {"/api/tags", {{{"body", R"({"models":[{"name":"mistral:7b"}]})"}}}}});
    Pending question = send("ai_query", {{"prompt", "What is faith?"}});
    ASSERT_TRUE(testing::eventually([&] { return engine->requests().size() == 1; }));
    // On the question's own lane this probe would sit behind a 30 second wait and miss the 5
    // second limit, so a timely answer shows that probes have a separate lane.
    Pending status = send("check_ollama_status");
    ASSERT_EQ(status.answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(status.answer.get()->json()["available"], true);
    Pending installed = send("check_ollama_installed");
    ASSERT_EQ(installed.answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(installed.answer.get()->json()["running"], true);
    EXPECT_EQ(question.answer.wait_for(0s), std::future_status::timeout);
    // Ends the question early, so the test need not sit through the full delay.
    engine.reset();
    ASSERT_EQ(question.answer.wait_for(10s), std::future_status::ready);
}

TEST_F(CommandLanesTest, AnEngineThatAcceptsAndNeverAnswersItsStartHoldsUpNoLibraryCommand) {
    testing::Gate gate;
    const std::uint16_t port = testing::closed_port();
    testing::point_engine_at(port);
    const fs::path script = folder / "engine.json";
    testing::write_file(script,
                        json{{"/api/tags", {{{"wait_for_file", gate.path()}, {"body", R"({"models":[]})"}}}}}.dump());
    // The shell writes its own process id and then uses exec, which keeps that id, so engine.pid
    // names the engine itself and the kill at the end of the test reaches it.
    put_program("ollama", "echo $$ > '" + (folder / "engine.pid").string() + "'\nexec " +
                              testing::fake_engine_command(port, script, folder / "engine.log"));
    Pending start = send("start_ollama");
    ASSERT_TRUE(testing::eventually(
        [&] { return fs::exists(folder / "engine.log") && !testing::read_file(folder / "engine.log").empty(); }));
    expect_library_answered_meanwhile("start_ollama probing an engine that does not answer", start);
    // The engine holds back its /api/tags answer until the gate's file exists, so start_ollama can
    // finish only from here on.
    gate.open();
    ASSERT_EQ(start.answer.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(start.answer.get()->json(), json({{"status", "started"}}));
    ::kill(std::stoi(testing::read_file(folder / "engine.pid")), SIGKILL);
}

TEST_F(CommandLanesTest, AVoiceServerThatAcceptsAndNeverAnswersHoldsUpNoLibraryCommand) {
    SilentListener server;
    const auto tts = std::make_shared<TtsState>();
    tts->set_piper_port(server.port());
    h.manage(tts);
    Pending voices = send("list_voices");
    expect_library_answered_meanwhile("list_voices asking a silent voice server", voices);
    // The server stays silent to the end, so the command has to give up by itself. Only that it
    // answers within 20 seconds is checked, not what it answers.
    ASSERT_EQ(voices.answer.wait_for(20s), std::future_status::ready);
}

TEST_F(CommandLanesTest, AWhichThatNeverReturnsHoldsUpNothingForLong) {
    // With exec the shell turns into sleep, so one process stands for the hanging look-up and can
    // be found among the children by the name "sleep".
    put_program("which", "exec sleep 600");
    Pending installed = send("check_ollama_installed");
    ASSERT_TRUE(testing::eventually([] {
        const auto children = testing::child_processes();
        return std::any_of(children.begin(), children.end(), [](const auto& child) { return child.name == "sleep"; });
    }));
    expect_library_answered_meanwhile("check_ollama_installed behind a which that hangs", installed);
    // Its time limit ends the look-up, and the engine counts as not installed.
    ASSERT_EQ(installed.answer.wait_for(15s), std::future_status::ready);
    EXPECT_EQ(installed.answer.get()->json()["installed"], false);
    // Answering is not enough: the process that overran must be gone as well, far sooner than its
    // 600 seconds.
    EXPECT_TRUE(testing::eventually([] {
        const auto children = testing::child_processes();
        return std::none_of(children.begin(), children.end(), [](const auto& child) { return child.name == "sleep"; });
    }));
}

}  // namespace
}  // namespace lectaria
