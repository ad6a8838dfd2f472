#pragma once

#include <cstdint>
#include <memory>

#include "db/app_folders.h"
#include "db/database_state.h"

namespace lectaria {

inline constexpr const char* kDatabaseNotFoundText = "Database not found. Please reinstall the application.";

// Finds or refreshes the working copy, carries the user's tables over, migrates
// and opens it. Every decision is reported on stderr with a "[db] " line.
Result<std::unique_ptr<DatabaseState>> open_database(const AppFolders& folders);

Result<std::int64_t> count_verses(Connection& connection);

}  // namespace lectaria
