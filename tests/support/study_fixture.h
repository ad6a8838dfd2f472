#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "db/database_state.h"
#include "platform/result.h"
#include "support/command_harness.h"
#include "support/temp_folder.h"

namespace lectaria::testing {

// Verses for the study commands: "Book of Mormon" (bom) holds Alma 32 with
// verses 1..5 (ids 1..5) and Alma 33:1 (id 6); a second volume "Other Volume"
// (ov) has a book also titled "Alma" whose chapter 32 holds verse 9 (id 7).
void make_study_database(const std::filesystem::path& path);

// make_study_database's file at `shipped` with `extra` verses more than the
// last one, so each version of it can be told apart; newer than `working` when
// that exists, so that the next start refreshes from it.
void ship_study_library(const std::filesystem::path& shipped, const std::filesystem::path& working, int extra);

// Opens the data folder as the set-up hook does: the state, and the "[db] "
// lines written meanwhile.
std::pair<Result<std::unique_ptr<DatabaseState>>, std::string> open_as_at_start(
    const std::filesystem::path& data_folder, const std::filesystem::path& resource_folder);

// `unit` written `times` times over.
std::string repeat_text(std::string_view unit, std::size_t times);

// make_study_database's file in its own folder, served through the program's commands. Build
// a FixedSqliteClock before it to fix the timestamps its rows get.
class StudyLibrary {
public:
    StudyLibrary();

    const CommandHarness& commands() const { return *harness_; }
    void exec(const std::string& sql) const;
    std::int64_t count(const std::string& sql) const;

private:
    TempFolder folder_;
    std::unique_ptr<CommandHarness> harness_;
};

}  // namespace lectaria::testing
