/*
 * Checks how the data home is chosen from XDG_DATA_HOME and HOME, first by calling
 * choose_user_data_home with pairs of values, then by running the developer tool under a
 * controlled environment. The second test adds a note in one run and reads it back in another, so
 * the note has to travel through the files on disk.
 */
#include "main/app_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ipc_tool.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;

TEST(UserDataHome, OnlyAnAbsoluteXdgDataHomeCounts) {
    struct Case {
        const char* configured;
        const char* home;
        std::optional<std::string> expected;
    };
    // An absolute first value is used as given; otherwise "/.local/share" is appended to home, so
    // "relative/data" with "/home/u" gives "/home/u/.local/share". When home is relative too, the
    // result is std::nullopt.
    const Case cases[] = {
        {"/data/home", "/home/u", "/data/home"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"file:x.db?mode=memory&x=", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {"relative", "also-relative", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_user_data_home(c.configured, c.home), c.expected) << c.configured;
    }
}

// Through the developer tool, which locates its folders as the program does:
// what is written goes to the home folder's data home and stays there.
TEST(UserDataHome, ARelativeOrUriLikeXdgDataHomeIsIgnoredByTheProgram) {
    for (const std::string configured : {"file:x.db?mode=memory&x=", "lectaria-relative-data-home"}) {
        SCOPED_TRACE(configured);
        testing::TempFolder folder;
        fs::copy_file(LECTARIA_SHIPPED_DB, folder / "lectaria.db");
        const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", configured},
                                                                {"HOME", (folder / "home").string()},
                                                                {"LECTARIA_RESOURCE_DIR", folder.path().string()}};
        const auto written = testing::run_ipc_tool(
            {environment, "{\"cmd\": \"add_note\", \"args\": {\"verseId\": 1, \"text\": \"kept\"}}\n", std::nullopt},
            folder / "stderr.txt");
        ASSERT_TRUE(written.status.success()) << written.stderr_text;
        const auto read = testing::run_ipc_tool(
            {environment, "{\"cmd\": \"get_all_notes\", \"args\": {}}\n", std::nullopt}, folder / "stderr.txt");
        ASSERT_EQ(read.answers.size(), 1u) << read.stderr_text;
        EXPECT_EQ(read.answers[0]["ok"].size(), 1u);
        EXPECT_TRUE(fs::exists(folder / "home" / ".local" / "share" / "org.lectaria.Lectaria" / "lectaria.db"));
        // A relative value taken at face value would resolve against the working directory, so
        // that is where a stray file or folder would show.
        EXPECT_FALSE(fs::exists(fs::current_path() / configured));
    }
}

}  // namespace
}  // namespace lectaria
