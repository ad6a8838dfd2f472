#pragma once

#include <string>
#include <vector>

#include "sqlite_db.h"

namespace lectaria::content_db {

// Reads the written library back and lists every way it departs from the
// canon (counts per volume, the anchor verse ids, the verse-of-the-day
// references); an empty list means the database may ship.
std::vector<std::string> check_library(Database& db);

}  // namespace lectaria::content_db
