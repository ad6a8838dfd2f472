#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/fake_engine.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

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

    Run run(const std::string& requests, std::map<std::string, std::string> environment = {}) {
        const fs::path errors = folder / "stderr.txt";
        environment["LECTARIA_RESOURCE_DIR"] = (folder / "res").string();
        environment["XDG_DATA_HOME"] = (folder / "xdg").string();
        auto child = Process::start(
            {{"sh", "-c", "exec \"$0\" 2>\"$1\"", LECTARIA_IPC_TOOL, errors.string()}, environment, true, true});
        EXPECT_TRUE(child);
        (void)child->write_stdin(requests);
        child->close_stdin();
        Run result;
        while (auto line = child->read_line()) {
            result.answers.push_back(json::parse(*line));
        }
        result.exit_code = child->wait().code;
        result.stderr_text = testing::read_file(errors);
        return result;
    }

    testing::TempFolder folder;
};

TEST_F(IpcToolTest, AnswersEveryRequestLineAndReportsStartUpOnStderr) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    const auto result = run("{\"cmd\": \"get_chapters\", \"args\": {}}\n"
                            "not json\n"
                            "{\"cmd\": \"get_chapter\", \"args\": {\"book\": \"Alma\", \"chapter\": \"32\"}}\n");
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.answers.size(), 3u);
    EXPECT_EQ(result.answers[0], json({{"error", "Command get_chapters not found"}}));
    EXPECT_TRUE(result.answers[1].contains("error"));
    EXPECT_EQ(result.answers[2],
              json({{"error", "invalid args `chapter` for command `get_chapter`: invalid type: string \"32\", "
                              "expected i64"}}));
    EXPECT_NE(result.stderr_text.find("[db] Database opened with 3 verses\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "xdg" / "org.lectaria.Lectaria" / "lectaria.db"));
}

TEST_F(IpcToolTest, StartUpWithoutAnyDatabaseFailsWithTheHookText) {
    fs::create_directories(folder / "res");
    const auto result = run("");
    EXPECT_NE(result.exit_code, 0);
    EXPECT_TRUE(result.answers.empty());
    const std::string last_line = "Failed to setup app: error encountered during setup hook: Database not found. "
                                  "Please reinstall the application.\n";
    ASSERT_GE(result.stderr_text.size(), last_line.size());
    EXPECT_EQ(result.stderr_text.substr(result.stderr_text.size() - last_line.size()), last_line);
}

#ifdef LECTARIA_TEST_BUILD
// The download reports after the tool has answered; the tool stays for its events.
TEST_F(IpcToolTest, PrintsTheDownloadsEventsAsLines) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    testing::FakeEngine engine(json{{"/api/pull", {{{"lines", {R"({"status":"pulling manifest"})", R"({"status":"success"})"}}}}}});
    const auto result = run("{\"cmd\": \"pull_ollama_model\", \"args\": {\"model\": \"mistral:7b\"}}\n",
                            {{"LECTARIA_TEST_OLLAMA_PORT", std::to_string(engine.port())}});
    EXPECT_EQ(result.exit_code, 0);
    const auto event = [](const std::string& message, int percent, const std::string& status) {
        return json{{"event", "ollama-pull-progress"},
                    {"payload",
                     {{"completed", 0}, {"message", message}, {"percent", percent}, {"status", status}, {"total", 0}}}};
    };
    // Events may come out before the answer; among themselves they keep their order.
    std::vector<json> answers;
    std::vector<json> events;
    for (const auto& line : result.answers) {
        (line.contains("event") ? events : answers).push_back(line);
    }
    EXPECT_EQ(answers, std::vector<json>{json({{"ok", {{"model", "mistral:7b"}, {"status", "pulling"}}}})});
    EXPECT_EQ(events, (std::vector<json>{event("pulling manifest", 0, "pulling manifest"), event("success", 0, "success"),
                                         event("Model ready!", 100, "success")}));
}
#endif

}  // namespace
}  // namespace lectaria
