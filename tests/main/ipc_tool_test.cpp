#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/process.h"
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

    Run run(const std::string& requests) {
        const fs::path errors = folder / "stderr.txt";
        auto child = Process::start({{"sh", "-c", "exec \"$0\" 2>\"$1\"", LECTARIA_IPC_TOOL, errors.string()},
                                     {{"LECTARIA_RESOURCE_DIR", (folder / "res").string()},
                                      {"XDG_DATA_HOME", (folder / "xdg").string()}},
                                     true,
                                     true});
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

// A request nested far beyond any real one is refused and the tool serves on.
TEST_F(IpcToolTest, RefusesAHundredThousandDeepRequestAndAnswersTheNext) {
    fs::create_directories(folder / "res" / "data");
    testing::make_content_database(folder / "res" / "data" / "lectaria.db");
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const auto result = run("{\"cmd\": \"get_books\", \"args\": {\"volume\": " + deep + "}}\n" +
                            "{\"cmd\": \"get_chapter\", \"args\": " + deep + "}\n" +
                            "{\"cmd\": \"get_chapter\", \"args\": {\"book\": \"Alma\", \"chapter\": 18446744073709551616}}\n" +
                            std::string("{\"cmd\": \"get_chapters\"}\0{\"cmd\": \"get_volumes\"}\n", 47) +
                            "{\"cmd\": \"get_chapters\", \"args\": {}}\n");
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.answers.size(), 5u);
    EXPECT_EQ(result.answers[0], json({{"error", "Malformed request: nested more than 128 levels deep"}}));
    EXPECT_EQ(result.answers[1], json({{"error", "Malformed request: nested more than 128 levels deep"}}));
    EXPECT_EQ(result.answers[2], json({{"error", "invalid args `chapter` for command `get_chapter`: invalid value: "
                                                 "integer `18446744073709551616`, expected i64"}}));
    EXPECT_EQ(result.answers[3], json({{"error", "Malformed request: expected {\"cmd\": name, \"args\": value}"}}));
    EXPECT_EQ(result.answers[4], json({{"error", "Command get_chapters not found"}}));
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

}  // namespace
}  // namespace lectaria
