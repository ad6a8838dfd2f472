#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "db/open_database.h"
#include "support/study_fixture.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandHarness;

// What the page reads back of the study data.
json study_answers(const CommandHarness& commands) {
    json answers;
    answers["highlights"] = commands.value("get_all_highlights", {{"limit", 200}});
    answers["chapter_highlights"] = commands.value("get_highlights_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    answers["notes"] = commands.value("get_all_notes", {{"limit", 200}});
    answers["chapter_notes"] = commands.value("get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    answers["progress"] = commands.value("get_reading_progress");
    for (const char* key : {"theme", "fontSize", "ttsVoice", "journeyData"}) {
        answers["settings"][key] = commands.value("get_setting", {{"key", key}});
    }
    return answers;
}

void add_study_data(const CommandHarness& commands) {
    commands.value("add_highlight", {{"verseId", 1}, {"color", "gold"}});
    commands.value("add_highlight", {{"verseId", 2}, {"color", "gold"}});
    commands.value("remove_highlight", {{"id", 1}});  // leaves a gap in the ids
    commands.value(
        "add_highlight",
        {{"verseId", 7}, {"color", "lavender"}, {"startOffset", 2}, {"endOffset", 7}, {"highlightedText", "verse"}});
    commands.value("add_note", {{"verseId", 3}, {"text", std::string("kept\0note \u2727", 13)}});
    commands.value("add_note", {{"verseId", 7}, {"text", "other volume"}});
    commands.value("save_reading_progress", {{"volumeAbbr", "bom"}, {"bookTitle", "Alma"}, {"chapter", 32}});
    commands.value("set_setting", {{"key", "fontSize"}, {"value", "20"}});
    commands.value("set_setting", {{"key", "ttsVoice"}, {"value", "Samantha (Enhanced)"}});
    commands.value("set_setting", {{"key", "journeyData"}, {"value", "{\"steps\":[1,2]}"}});
}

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
        CommandHarness commands(working);
        add_study_data(commands);
        before = study_answers(commands);
    }
    ASSERT_EQ(before["highlights"].size(), 2U);
    ASSERT_EQ(before["notes"].size(), 2U);

    fs::last_write_time(shipped, fs::last_write_time(working) + std::chrono::hours(1));
    EXPECT_NE(open().find("Restored user data"), std::string::npos);

    CommandHarness commands(working);
    EXPECT_EQ(study_answers(commands), before);
}

}  // namespace
}  // namespace lectaria
