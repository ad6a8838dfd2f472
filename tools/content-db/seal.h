#pragma once

#include "sqlite_db.h"

namespace lectaria::content_db {

// Readies the finished file for shipping: planner statistics, rollback-journal
// mode (the program switches its working copy to WAL itself) and no free pages.
void seal(Database& db);

}  // namespace lectaria::content_db
