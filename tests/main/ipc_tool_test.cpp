/*
 * Runs the developer tool as a separate process, feeding it one JSON request per line and checking
 * the answers, its stderr, its exit code and what it leaves on disk. Most tests first put a
 * content database under the resource folder, because start-up fails without one. Later tests
 * replace curl, ollama or the engine's port through the environment, to see how the tool deals
 * with outside programs and which of them end with it.
 */
#include "support/ipc_tool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "main/instance_lock.h"
#include "support/fake_engine.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"
#include "tts/tts_sandbox.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Drives the developer tool as a user would from the shell.
class IpcToolTest : public ::testing::Test {
protected:
    struct Run {
        std::vector<json> answers;
        std::string stderr_text;
        int exit_code = -1;
    };

    // Both folder variables are set after the caller's environment is taken in, so a test cannot
    // redirect them by accident and the tool works inside this test's temporary folder. Other
    // entries, such as PATH, pass through as given.
    Run run(const std::string& requests, std::map<std::string, std::string> environment = {}) {
        environment["LECTARIA_RESOURCE_DIR"] = (folder / "res").string();
        environment["XDG_DATA_HOME"] = (folder / "xdg").string();
        const auto tool = testing::run_ipc_tool({environment, requests, std::nullopt}, folder / "stderr.txt");
        return {tool.answers, tool.stderr_text, tool.status.code};
    }

    testing::TempFolder folder;
};

TEST_F(IpcToolTest, AnswersEveryRequestLineAndReportsStartUpOnStderr) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    const auto result =
        run("{\"cmd\": \"get_chapters\", \"args\": {}}\n"
            "not json\n"
            "{\"cmd\": \"get_chapter\", \"args\": {\"book\": \"Alma\", \"chapter\": \"32\"}}\n");
    EXPECT_EQ(result.exit_code, 0);
    // Three lines give three answers, the broken one included, so answers can be matched to
    // requests by position. The assertion stops the test before a missing answer is indexed.
    ASSERT_EQ(result.answers.size(), 3u);
    EXPECT_EQ(result.answers[0], json({{"error", "Command get_chapters not found"}}));
    EXPECT_TRUE(result.answers[1].contains("error"));
    EXPECT_EQ(result.answers[2],
              json({{"error",
                     "invalid args `chapter` for command `get_chapter`: invalid type: string \"32\", "
                     "expected i64"}}));
    EXPECT_NE(result.stderr_text.find("[db] Database opened with 3 verses\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "xdg" / "org.lectaria.Lectaria" / "lectaria.db"));
}

// A request nested far beyond any real one is refused and the tool serves on.
TEST_F(IpcToolTest, RefusesAHundredThousandDeepRequestAndAnswersTheNext) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    // Brackets are balanced, so nesting depth is the only thing wrong with this value.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The fourth line holds a NUL byte between two objects. Its length is passed explicitly, 23 +
    // 1 + 22 characters and a newline making 47, because a plain C string would end at the NUL.
    // The line counts as one malformed request, which is why five answers are expected.
    const auto result =
        run("{\"cmd\": \"get_books\", \"args\": {\"volume\": " + deep + "}}\n" +
            "{\"cmd\": \"get_chapter\", \"args\": " + deep + "}\n" +
            "{\"cmd\": \"get_chapter\", \"args\": {\"book\": \"Alma\", \"chapter\": 18446744073709551616}}\n" +
            std::string("{\"cmd\": \"get_chapters\"}\0{\"cmd\": \"get_volumes\"}\n", 47) +
            "{\"cmd\": \"get_chapters\", \"args\": {}}\n");
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.answers.size(), 5u);
    EXPECT_EQ(result.answers[0], json({{"error", "Malformed request: nested more than 128 levels deep"}}));
    EXPECT_EQ(result.answers[1], json({{"error", "Malformed request: nested more than 128 levels deep"}}));
    // The number is 2^64, one more than the largest unsigned 64-bit integer. It must come back
    // digit for digit, which a detour through a double could not promise in general.
    EXPECT_EQ(result.answers[2], json({{"error",
                                        "invalid args `chapter` for command `get_chapter`: invalid value: "
                                        "integer `18446744073709551616`, expected i64"}}));
    EXPECT_EQ(result.answers[3], json({{"error", "Malformed request: expected {\"cmd\": name, \"args\": value}"}}));
    EXPECT_EQ(result.answers[4], json({{"error", "Command get_chapters not found"}}));
}

TEST_F(IpcToolTest, StartUpWithoutAnyDatabaseFailsWithTheHookText) {
    fs::create_directories(folder / "res");
    const auto result = run("");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_TRUE(result.answers.empty());
    const std::string last_line =
        "Failed to setup app: error encountered during setup hook: Database not found. "
        "Please reinstall the application.\n";
    // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap around to a
    // huge offset. Only the end is compared, leaving room for other start-up output before it.
    ASSERT_GE(result.stderr_text.size(), last_line.size());
    EXPECT_EQ(result.stderr_text.substr(result.stderr_text.size() - last_line.size()), last_line);
}

TEST_F(IpcToolTest, TakesTheProgramsInstanceLock) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    // Locks the same folder the tool derives from XDG_DATA_HOME. The lock lives in held, which
    // must stay in scope until the tool has run.
    const auto held = InstanceLock::acquire((folder / "xdg" / "org.lectaria.Lectaria").string());
    ASSERT_TRUE(held) << held.error().text;
    const auto result = run("{\"cmd\": \"get_setting\", \"args\": {\"key\": \"theme\"}}\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.answers.empty());
    EXPECT_EQ(result.stderr_text, "Lectaria is already running.\n");
    // No database has been copied in, so the refusal comes before the tool touches the data
    // folder's contents.
    EXPECT_FALSE(fs::exists(folder / "xdg" / "org.lectaria.Lectaria" / "lectaria.db"));
}

// A curl that ends without reading a long question fails the write: the tool
// answers an error and serves on, neither ended by SIGPIPE nor waiting forever.
TEST_F(IpcToolTest, AnswersAnErrorWhenCurlEndsWithoutReadingAMebibyteQuestion) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    fs::create_directories(folder / "bin");
    testing::write_file(folder / "bin" / "curl", "#!/bin/sh\nexit 7\n");
    fs::permissions(folder / "bin" / "curl", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // 1 << 20 is 1,048,576 bytes, far more than a pipe usually buffers (64 KiB by default on
    // Linux), so the write cannot succeed unread and has to meet the closed end.
    const json question = {{"cmd", "ai_query"}, {"args", {{"prompt", std::string(1 << 20, 'q')}}}};
    const auto started = std::chrono::steady_clock::now();
    // The folder with the replaced curl goes first on PATH so that it is found before a real one;
    // the rest is kept for other programs. The second request shows that the tool still serves
    // after the failed write.
    const auto result = run(question.dump() + "\n{\"cmd\": \"get_setting\", \"args\": {\"key\": \"theme\"}}\n",
                            {{"PATH", (folder / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.answers.size(), 2u);
    EXPECT_TRUE(result.answers[0].contains("error")) << result.answers[0];
    EXPECT_TRUE(result.answers[1].contains("ok")) << result.answers[1];
}

#ifdef LECTARIA_TEST_BUILD
// The download reports after the tool has answered; the tool stays for its events.
TEST_F(IpcToolTest, PrintsTheDownloadsEventsAsLines) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    testing::FakeEngine engine(
        json{{"/api/pull", {{{"lines", {R"({"status":"pulling manifest"})", R"({"status":"success"})"}}}}}});
    const auto result = run("{\"cmd\": \"pull_ollama_model\", \"args\": {\"model\": \"mistral:7b\"}}\n",
                            {{"LECTARIA_TEST_OLLAMA_PORT", std::to_string(engine.port())}});
    EXPECT_EQ(result.exit_code, 0);
    // Builds the expected event line. The byte counts are 0 because the scripted engine lines
    // carry no completed or total figures.
    const auto event = [](const std::string& message, int percent, const std::string& status) {
        return json{{"event", "ollama-pull-progress"},
                    {"payload",
                     {{"completed", 0}, {"message", message}, {"percent", percent}, {"status", status}, {"total", 0}}}};
    };
    // Events may come out before the answer; among themselves they keep their order.
    std::vector<json> answers;
    // Lines with an "event" key are separated from answers, since the two kinds can be interleaved
    // in any way.
    std::vector<json> events;
    for (const auto& line : result.answers) {
        (line.contains("event") ? events : answers).push_back(line);
    }
    EXPECT_EQ(answers, std::vector<json>{json({{"ok", {{"model", "mistral:7b"}, {"status", "pulling"}}}})});
    // Two engine lines give three events: one for each line at 0 percent, then a closing "Model
    // ready!" at 100 that keeps the last status.
    EXPECT_EQ(events, (std::vector<json>{event("pulling manifest", 0, "pulling manifest"),
                                         event("success", 0, "success"), event("Model ready!", 100, "success")}));
}

// The engine outlives the tool: it gets PATH as the tool was given it, not with
// the tool's own folder of voice programs first.
TEST_F(IpcToolTest, TheEngineItStartsGetsThePathItWasGiven) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "voices");
    // Nothing listens on this port yet; the ollama script below starts the engine on it, and the
    // tool is pointed there through its environment.
    const std::uint16_t port = testing::closed_port();
    testing::write_file(folder / "script.json", R"({"/api/tags": [{"body": "{\"models\": []}"}]})");
    // The script records the PATH it received and its process id, then replaces itself with the
    // engine through exec, so the saved id is the engine's and can be used to kill it afterwards.
    testing::write_file(folder / "bin" / "ollama",
                        "#!/bin/sh\necho \"$PATH\" > '" + (folder / "engine-path").string() + "'\necho $$ > '" +
                            (folder / "engine-pid").string() + "'\nexec " +
                            testing::fake_engine_command(port, folder / "script.json", folder / "requests.log") + "\n");
    fs::permissions(folder / "bin" / "ollama", fs::perms::owner_all);
    const std::string given = (folder / "bin").string() + ":/usr/bin:/bin";
    const auto result =
        run("{\"cmd\": \"start_ollama\"}\n", {{"PATH", given},
                                              {"LECTARIA_TEST_VOICE_PROGRAMS", (folder / "voices").string()},
                                              {"LECTARIA_TEST_OLLAMA_PORT", std::to_string(port)}});
    EXPECT_EQ(result.answers, std::vector<json>{json({{"ok", {{"status", "started"}}}})});
    // An exact match, with the newline that echo adds: a voices folder put in front would make the
    // texts differ.
    EXPECT_EQ(testing::read_file(folder / "engine-path"), given + "\n");
    ::kill(std::stoi(testing::read_file(folder / "engine-pid")), SIGKILL);
}

// What the tool started goes with it: the curl a failed download let go (its
// engine still streaming), and a reading's player and chunk folder.
TEST_F(IpcToolTest, EndsWhatItStartedWhenItEnds) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    testing::TtsSandbox sandbox;
    // Keeps the player going for 600 seconds, so it cannot have finished by itself when the tool
    // ends.
    sandbox.control("afplay.seconds", "600");
    // The engine reports an error and then waits for a file that is not created, which keeps the
    // stream open. The download has failed, but its curl would go on running if nobody ended it.
    testing::FakeEngine engine(json{
        {"/api/pull", {{{"lines", {R"({"error":"disk full"})", {{"wait_for_file", (folder / "never").string()}}}}}}}});
    const std::string port = std::to_string(engine.port());
    const auto result =
        run("{\"cmd\": \"read_aloud_verses\", \"args\": {\"verses\": [{\"id\": 1, \"text\": \"A verse.\"}]}}\n"
            "{\"cmd\": \"pull_ollama_model\", \"args\": {\"model\": \"mistral:7b\"}}\n",
            {{"LECTARIA_TEST_OLLAMA_PORT", port}});
    EXPECT_EQ(result.exit_code, 0);
    // Searches all lines, since the failure event may come anywhere among answers and other
    // events. The event name is tested first, so the payload is read only on lines that are
    // download events.
    EXPECT_TRUE(std::any_of(result.answers.begin(), result.answers.end(), [](const json& line) {
        return line.value("event", "") == "ollama-pull-progress" &&
               line["payload"]["message"] == "Pull failed: disk full";
    }));
    // The port in the pattern ties the search to this test's own engine, so a curl from elsewhere
    // is not mistaken for a leftover.
    EXPECT_TRUE(testing::processes_matching(":" + port + "/api/pull").empty());
    // The player is looked for by the chunk folder's path in its command line, which belongs to
    // this sandbox alone.
    EXPECT_TRUE(testing::processes_matching(sandbox.chunks().string()).empty());
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
}
#endif

}  // namespace
}  // namespace lectaria
