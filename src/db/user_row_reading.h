#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/durable_files.h"

namespace lectaria {

// Whether `source` holds a row of one of `tables` that `target` lacks or holds
// in other values. Both are read side by side in row-id order, one row of each
// at a time, whatever their size; only tables are read, never a view of the
// same name. A column only `source` has counts as a row `target` lacks.
Result<bool> holds_rows_missing_from(Connection& source, Connection& target, std::span<const char* const> tables);

// Whether the schema holds a table (not a view or a virtual table) under the name.
Result<bool> is_table(Connection& connection, std::string_view name);

// The first user table that is something other than a table (a view, a
// virtual table), or nothing.
Result<std::optional<std::string>> user_table_not_a_table(Connection& connection);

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
