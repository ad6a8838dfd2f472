#pragma once

#include <string_view>

#include "db/connection.h"

namespace lectaria {

// Creates and upgrades the user tables; each migration commits with its version row.
Status run_migrations(Connection& connection);

// Runs one statement; a "duplicate column" failure counts as success.
Status execute_ignoring_duplicate_column(Connection& connection, std::string_view sql);

}  // namespace lectaria
