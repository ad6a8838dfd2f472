#pragma once

#include <filesystem>

#include "db/connection.h"

namespace lectaria {

// Whether a content database can serve: it passes SQLite's quick check and
// holds verses. Fails with what is wrong.
Status check_content_database(Connection& connection);

// Readies a fresh copy of the shipped file for the user's rows: rollback
// journal, no flush per commit, user tables brought up to date.
Status prepare_fresh_copy(Connection& connection);

// Whether the database has any schema at all: an empty or new file has none.
Result<bool> has_schema(Connection& connection);

// Writes a copy of the whole database behind `source` (what its write-ahead log
// holds included, whatever other readers do) with SQLite's online backup, to a
// temporary file that then replaces `target` durably.
Status write_database_copy(Connection& source, const std::filesystem::path& target);

// The same for a file that is no database: its bytes, as they are.
Status write_byte_copy(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace lectaria
