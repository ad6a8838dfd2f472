/*
 * Builds the small scripture databases the study tests run on and opens them in the ways the tests
 * need. make_study_database lays the base rows; ship_study_library adds rows and a newer file time
 * to such a file, and StudyLibrary serves one through a command harness. StudyLibrary's raw SQL
 * helpers take the harness's database lock before they touch the connection, as the harness holds
 * it for the commands too.
 */
#include "support/study_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

#include "db/open_database.h"
#include "support/fixture_database.h"

namespace lectaria::testing {

void make_study_database(const std::filesystem::path& path) {
    make_content_database(path, 5);
    auto connection = open_or_fail(path);
    // The ids go on from the five verses made above, so these two verses are 6 and 7.
    exec_or_fail(connection,
                 "INSERT INTO chapters VALUES (2, 1, 33);"
                 "INSERT INTO verses VALUES (6, 2, 1, 1, 'The first verse of chapter 33.', 'Alma 33:1');"
                 "INSERT INTO volumes VALUES (2, 'Other Volume', 'ov', NULL);"
                 "INSERT INTO books VALUES (2, 2, 'Alma', 1, 40);"
                 "INSERT INTO chapters VALUES (3, 2, 32);"
                 "INSERT INTO verses VALUES (7, 3, 2, 9, 'A verse of the other Alma.', NULL);");
}

void ship_study_library(const std::filesystem::path& shipped, const std::filesystem::path& working, int extra) {
    std::filesystem::create_directories(shipped.parent_path());
    make_study_database(shipped);
    auto connection = open_or_fail(shipped);
    // SQLite gives these rows their ids; with extra = 3 the file holds 5 + 2 + 3 = 10 verses.
    for (int i = 0; i < extra; ++i) {
        exec_or_fail(connection,
                     "INSERT INTO verses (chapter_id, volume_id, verse_number, text) VALUES (2, 1, 100, 'added')");
    }
    if (std::filesystem::exists(working)) {
        // A whole hour leaves no doubt about which file is newer, even where file times are
        // coarse.
        std::filesystem::last_write_time(shipped, std::filesystem::last_write_time(working) + std::chrono::hours(1));
    }
}

std::pair<Result<std::unique_ptr<DatabaseState>>, std::string> open_as_at_start(
    const std::filesystem::path& data_folder, const std::filesystem::path& resource_folder) {
    AppFolders folders;
    folders.data_folder = data_folder.string();
    folders.resource_folder = resource_folder.string();
    ::testing::internal::CaptureStderr();
    auto state = open_database(folders);
    std::string lines = ::testing::internal::GetCapturedStderr();
    return {std::move(state), std::move(lines)};
}

std::string repeat_text(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

StudyLibrary::StudyLibrary() {
    // The file must exist before the harness opens it. folder_ is declared before harness_, so the
    // harness goes first and the folder is removed after it.
    const auto path = folder_ / "study.db";
    make_study_database(path);
    harness_ = std::make_unique<CommandHarness>(path);
}

void StudyLibrary::exec(const std::string& sql) const {
    auto lock = harness_->database().lock();
    exec_or_fail(**lock, sql);
}

std::int64_t StudyLibrary::count(const std::string& sql) const {
    auto lock = harness_->database().lock();
    return integer_or_fail(**lock, sql);
}

}  // namespace lectaria::testing
