#pragma once

#include <array>
#include <string>
#include <vector>

#include "db/connection.h"

namespace lectaria {

// The user's own tables, carried from one working copy to the next.
inline constexpr std::array<const char*, 5> kRestoredTables = {"highlights", "notes", "reading_progress", "settings",
                                                               "translation_cache"};

// Copies the user tables of an older working copy into the freshly copied one,
// keeping ids; rows the fresh copy already has win. The old copy is attached by
// its path's bytes as the file system gives them. A table that cannot be copied
// is skipped with a "[db] " line and, when `skipped` is given, added to it.
Status restore_user_data(Connection& connection, const std::string& old_copy_path,
                         std::vector<std::string>* skipped = nullptr);

Result<std::vector<std::string>> table_columns(Connection& connection, const std::string& schema,
                                               const std::string& table);

// Columns of `main_columns` that also occur in `old_columns`, in main's order.
std::vector<std::string> common_columns(const std::vector<std::string>& main_columns,
                                        const std::vector<std::string>& old_columns);

// An identifier in double quotes, with embedded quotes doubled.
std::string quote_identifier(const std::string& name);

}  // namespace lectaria
