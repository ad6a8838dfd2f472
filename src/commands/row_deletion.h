#pragma once

#include <cstdint>
#include <string_view>

#include "db/database_state.h"
#include "dispatch/command_registry.h"

namespace lectaria {

// Runs a "DELETE ... WHERE id = ?1" statement and answers {"deleted": true}
// whether or not a row matched: the row is gone either way.
CommandResult delete_row_by_id(DatabaseState& db, std::string_view delete_sql, std::int64_t id);

}  // namespace lectaria
