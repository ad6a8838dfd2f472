#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "db/connection.h"
#include "db/durable_files.h"

namespace lectaria {

// The rows of the user tables of the database that are tables (a view of the
// same name is never read), each as one text "<table>|<values>". A read that
// fails fails the whole.
Result<std::set<std::string>> user_row_texts(Connection& connection);

// The first user table holding a value that the study commands could not read
// (value_fits), or nothing.
Result<std::optional<std::string>> table_with_wrong_kind(Connection& connection);

// Whether a content table the start reads (verses, chapters, books, volumes) is
// something other than a table: a view can be made to run for ever.
Result<std::optional<std::string>> content_table_not_a_table(Connection& connection);

// A copy of the database `file` in `folder` that SQLite reads as the file alone,
// without the write-ahead log beside it.
Result<TemporaryFile> copy_without_log(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace lectaria
