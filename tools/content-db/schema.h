#pragma once

#include "sqlite_db.h"

namespace lectaria::content_db {

// Creates the content tables, their indexes and the full-text tables, empty.
void create_schema(Database& db);

}  // namespace lectaria::content_db
