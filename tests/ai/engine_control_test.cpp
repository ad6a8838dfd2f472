/*
 * Checks the status, install and start commands by the exact JSON or error text they answer,
 * against a scripted fake server or a shell script posing as the engine program. The fixture
 * decides what the commands can find by replacing PATH and HOME, while the script records its
 * arguments and process id in `folder`, so a test can tell whether and how it was started. Most
 * tests go through the harness `h`; two call start_ollama directly with their own pause function,
 * so that no real time passes between probes. Tests that start a process end it themselves.
 */
#include "ai/engine_control.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/content_fixture.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeEngine;

// Maps a request path to a list of answers. The single answer here serves repeated requests: the
// status test sends two commands to it and both see the engine.
const json kTagsWithModel = {{"/api/tags", {{{"body", R"({"models":[{"name":"mistral:7b"}]})"}}}}};

// The commands with no engine program anywhere: the search path holds only the
// system's programs and HOME is an empty folder.
class EngineControlTest : public testing::LibraryTest<testing::EngineTest<>> {
protected:
    // An executable "ollama" in a folder put first on the search path.
    fs::path install_engine_program(const std::string& body) {
        fs::create_directories(folder / "bin");
        const fs::path program = folder / "bin" / "ollama";
        // The arguments go out one per line and the process id follows, both before `body` runs. A
        // body that uses `exec` keeps that id, so a signal sent to it reaches the long-running
        // program and not just a shell waiting for it.
        testing::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "arguments").string() +
                                         "'\necho $$ > '" + (folder / "pid").string() + "'\n" + body + "\n");
        fs::permissions(program, fs::perms::owner_all);
        // The system folders stay on the path because the bodies call programs such as `sleep` by
        // bare name.
        path_.emplace("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
        return program;
    }

    int started_engine_pid() const {
        // The script runs beside the test, so its file may be missing or still empty when the
        // start command has answered. std::stoi would throw on empty text.
        EXPECT_TRUE(testing::eventually([&] { return !testing::read_file(folder / "pid").empty(); }));
        return std::stoi(testing::read_file(folder / "pid"));
    }

    // `folder` belongs to the base class and so exists before these members are built. `path_` is
    // declared last and destroyed first, so nested PATH settings end in reverse order.
    testing::ScopedVariable home_{"HOME", (folder / "home").string()};
    testing::ScopedVariable system_path_{"PATH", "/usr/bin:/bin"};
    std::optional<testing::ScopedVariable> path_;
};

TEST_F(EngineControlTest, StatusAndInstalledChecksByWhatAnswersOnThePort) {
    struct Case {
        const char* name;
        std::optional<json> script;  // none: nothing listens
        json status;
        json installed;
    };
    const json not_available = {{"available", false}, {"models", json::array()}};
    const json conflict = {{"available", false}, {"models", json::array()}, {"port_conflict", true}};
    // A "models" key is what marks the engine, even when its value is null, which is passed on as
    // it came. A listener that doesn't speak HTTP is treated differently by the two commands: the
    // status answer has no port_conflict member, while the installed answer reports the conflict.
    // "installed" stays false throughout, as it depends on finding a program and not on the port.
    const std::vector<Case> cases = {
        {"nothing listening",
         std::nullopt,
         not_available,
         {{"installed", false}, {"running", false}, {"port_conflict", false}}},
        {"the engine",
         kTagsWithModel,
         {{"available", true}, {"models", {{{"name", "mistral:7b"}}}}},
         {{"installed", false}, {"running", true}, {"port_conflict", false}}},
        {"the engine with models null",
         json{{"/api/tags", {{{"body", R"({"models":null})"}}}}},
         {{"available", true}, {"models", nullptr}},
         {{"installed", false}, {"running", true}, {"port_conflict", false}}},
        {"an HTTP server answering text",
         json{{"/api/tags", {{{"body", "<html>hello</html>"}}}}},
         conflict,
         {{"installed", false}, {"running", false}, {"port_conflict", true}}},
        {"an HTTP server answering JSON without models",
         json{{"/api/tags", {{{"body", R"({"tags":[]})"}}}}},
         conflict,
         {{"installed", false}, {"running", false}, {"port_conflict", true}}},
        {"a listener that is not HTTP",
         json{{"garbage", "SSH-2.0-garbage\r\n"}},
         not_available,
         {{"installed", false}, {"running", false}, {"port_conflict", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FakeEngine> engine;
        if (c.script) {
            engine.emplace(*c.script);
        } else {
            testing::point_engine_at(testing::closed_port());
        }
        // The extra argument shows that the command accepts and disregards members it doesn't use.
        EXPECT_EQ(h.value("check_ollama_status", {{"ignored", 1}}), c.status);
        EXPECT_EQ(h.value("check_ollama_installed"), c.installed);
        if (engine) {
            for (const auto& request : engine->requests()) {
                EXPECT_EQ(request["method"], "GET");
                EXPECT_EQ(request["path"], "/api/tags");
            }
        }
    }
    // Ended child processes may be reaped slightly after the answers, hence the polling.
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

TEST_F(EngineControlTest, InstalledWhereWhichOrAFixedPlaceFindsTheProgram) {
    EXPECT_EQ(h.value("check_ollama_installed")["installed"], false);
    EXPECT_EQ(h.error("install_ollama"), "Visit ollama.com to download.");

    const fs::path in_home = folder / "home" / "Applications" / "Ollama.app" / "Contents" / "MacOS" / "Ollama";
    fs::create_directories(in_home);  // existence alone counts, a folder too
    EXPECT_EQ(h.value("check_ollama_installed")["installed"], true);
    EXPECT_EQ(h.value("install_ollama"), json({{"status", "already_installed"}}));
    // Without this the second half would pass through the fixed place and prove nothing about the
    // search path.
    fs::remove_all(folder / "home");

    install_engine_program("exit 0");
    EXPECT_EQ(h.value("check_ollama_installed")["installed"], true);
    EXPECT_EQ(h.value("install_ollama"), json({{"status", "already_installed"}}));
}

// A which that names a missing path, or prints without end, finds nothing.
TEST_F(EngineControlTest, WhichNamingAMissingPathIsIgnored) {
    fs::create_directories(folder / "bin");
    testing::ScopedVariable path("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    // The first answer is a well-formed path to nothing, so the output has to be checked on disk.
    // The second repeats a path that does exist, so accepting its first line would report the
    // engine as installed, and reading to the end would never finish.
    for (const char* answer : {"echo /no/such/ollama", "exec yes /bin/sh"}) {
        SCOPED_TRACE(answer);
        testing::write_file(folder / "bin" / "which", std::string("#!/bin/sh\n") + answer + "\n");
        fs::permissions(folder / "bin" / "which", fs::perms::owner_all);
        EXPECT_EQ(h.error("install_ollama"), "Visit ollama.com to download.");
    }
}

// No program is installed here, so this also fixes the order: the port is probed before the
// program is searched for, otherwise the answer would be "AI engine not found".
TEST_F(EngineControlTest, StartAnswersAlreadyRunning) {
    FakeEngine engine(kTagsWithModel);
    EXPECT_EQ(h.value("start_ollama"), json({{"status", "already_running"}}));
}

TEST_F(EngineControlTest, StartRefusesAPortHeldByAnotherProgram) {
    // One holder of the port doesn't speak HTTP, the other does but sends a body that isn't JSON;
    // both must lead to the same refusal. A program is installed each time, so the error can't
    // come from a failed search.
    for (const json& script : {json{{"garbage", "garbage\n"}}, json{{"/api/tags", {{{"body", "not json"}}}}}}) {
        FakeEngine other(script);
        install_engine_program("exit 0");
        EXPECT_EQ(h.error("start_ollama"), "Port 11434 is in use by another application. Quit it and try again.");
        // The pid file is the script's trace of having run.
        EXPECT_FALSE(fs::exists(folder / "pid"));
    }
}

// Holds only on a machine that has no engine program in /usr/bin or /bin, since those stay on the
// search path.
TEST_F(EngineControlTest, StartWithoutAnEngineProgram) {
    EXPECT_EQ(h.error("start_ollama"), "AI engine not found. Install it first.");
}

TEST_F(EngineControlTest, StartFailsWhenTheProgramCannotRun) {
    // Only existence counts at the fixed places.
    const fs::path in_home = folder / "home" / "Applications" / "Ollama.app" / "Contents" / "Resources" / "ollama";
    fs::create_directories(in_home.parent_path());
    // The file has neither execute permission nor a runnable format, so it's found by the search
    // and fails only when launched.
    testing::write_file(in_home, "not a program");
    const std::string text = h.error("start_ollama");
    EXPECT_EQ(text.rfind("Failed to start: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Failed to start: ").size());
}

// The engine comes up a second after its start, on the engine port.
TEST_F(EngineControlTest, StartWaitsForAnEngineThatComesUp) {
    testing::TempFolder engine_files;
    // The port is free now and is taken later by the script's server, so the commands must be
    // pointed at it before the start.
    const std::uint16_t port = testing::closed_port();
    testing::point_engine_at(port);
    testing::write_file(engine_files / "script.json", kTagsWithModel.dump());
    // The one-second sleep makes the first probes fail, so an immediate "started" is impossible.
    install_engine_program("sleep 1\nexec " + testing::fake_engine_command(port, engine_files / "script.json",
                                                                           engine_files / "requests.log"));
    EXPECT_EQ(h.value("start_ollama"), json({{"status", "started"}}));
    // Each argument takes one line, so this also proves that "serve" was the only one.
    EXPECT_EQ(testing::read_file(folder / "arguments"), "serve\n");
    // Left running, and reaped once it ends.
    const int pid = started_engine_pid();
    EXPECT_TRUE(testing::process_exists(pid));
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_exists(pid); }));
    // Checked once, without polling, because the wait above has already seen the process
    // disappear.
    EXPECT_TRUE(testing::zombie_children().empty());
}

TEST_F(EngineControlTest, StartAnswersStartingForAnEngineThatNeverComesUp) {
    install_engine_program("exec sleep 600");
    std::vector<std::chrono::milliseconds> pauses;
    // Stands in for the real sleep: it records the requested pause and returns true, meaning carry
    // on probing.
    const auto result = start_ollama([&](std::chrono::milliseconds pause) {
        pauses.push_back(pause);
        return true;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->json(), json({{"status", "starting"}}));
    // Fifty pauses of 200 ms make a limit of 10 seconds, after which the answer is "starting" and
    // not an error, and the program is left alive.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(50, std::chrono::milliseconds(200)));
    const int pid = started_engine_pid();
    EXPECT_TRUE(testing::process_exists(pid));
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return !testing::process_exists(pid); }));
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

// The program began to end during the start: it answers at once.
TEST_F(EngineControlTest, StartStopsProbingWhenItsPauseIsCutShort) {
    install_engine_program("exec sleep 600");
    int pauses = 0;
    // Returns true, true, then false, so probing must end at the third pause. Had the result been
    // disregarded, the count would have reached 50.
    const auto result = start_ollama([&](std::chrono::milliseconds) { return ++pauses < 3; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->json(), json({{"status", "starting"}}));
    EXPECT_EQ(pauses, 3);
    ::kill(started_engine_pid(), SIGTERM);
}

}  // namespace
}  // namespace lectaria
