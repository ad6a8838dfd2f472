#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"

namespace lectaria::testing {

// Highlights (one removed, leaving a gap in the ids), notes, reading progress
// and settings, stored through the program's commands over make_study_database.
void add_study_data(const CommandHarness& commands);

// What the page reads back of the study data.
nlohmann::json study_answers(const CommandHarness& commands);

// Every row of the four user tables the page writes, ids included, read
// straight from the file without migrating it.
nlohmann::json user_rows(const std::filesystem::path& database);

// Commits a note that stays in the write-ahead log, as after a crash: the
// connection closes without a checkpoint. The write counts on the copy's
// identity row, as the program's own writes do.
void add_note_left_in_log(const std::filesystem::path& database, const std::string& text);

}  // namespace lectaria::testing
