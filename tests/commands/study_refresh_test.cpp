/*
 * Plays through a program update: a first open sets up the working copy, study data is added to
 * it, the shipped file is made newer, and a second open must bring that data through. Answers
 * taken before and after are compared whole.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "db/open_database.h"
#include "support/study_data.h"
#include "support/study_fixture.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::add_study_data;
using testing::CommandHarness;
using testing::study_answers;

// A newer shipped file replaces the working copy; what the user stored comes
// through with the same ids and the same answers.
TEST(StudyRefreshTest, StudyDataSurvivesANewerShippedDatabase) {
    testing::TempFolder folder;
    const fs::path shipped = folder / "res" / "data" / "lectaria.db";
    const fs::path working = folder / "data" / "lectaria.db";
    fs::create_directories(shipped.parent_path());
    testing::make_study_database(shipped);
    ASSERT_GT(fs::file_size(shipped), 1000U);
    AppFolders folders;
    folders.data_folder = (folder / "data").string();
    folders.resource_folder = (folder / "res").string();

    // Returns what was written to stderr while opening. The opened state is destroyed on return,
    // so no connection from here stays on the working copy.
    auto open = [&] {
        ::testing::internal::CaptureStderr();
        auto state = open_database(folders);
        const std::string lines = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(state) << (state ? "" : state.error().text);
        return lines;
    };

    open();
    json before;
    {
        // Scoped so that the harness is gone before the working copy is replaced.
        CommandHarness commands(working);
        add_study_data(commands);
        before = study_answers(commands);
    }
    // Guards the final comparison, which would also pass if both sides were empty.
    ASSERT_EQ(before["highlights"].size(), 2U);
    ASSERT_EQ(before["notes"].size(), 2U);

    // An hour ahead of the working copy leaves no doubt about which file is newer, however coarse
    // the file times are.
    fs::last_write_time(shipped, fs::last_write_time(working) + std::chrono::hours(1));
    EXPECT_NE(open().find("Restored user data"), std::string::npos);

    CommandHarness commands(working);
    EXPECT_EQ(study_answers(commands), before);
}

}  // namespace
}  // namespace lectaria
