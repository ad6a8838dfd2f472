#pragma once

#include "sqlite_db.h"

namespace lectaria::content_db {

// Fills the full-text tables from their content tables, one merged segment each.
void build_search_index(Database& db);

}  // namespace lectaria::content_db
