#pragma once

#include <vector>

#include "library.h"
#include "sqlite_db.h"

namespace lectaria::content_db {

// Inserts the volumes, books, chapters and verses, numbering each kind from 1
// in library order, so the same input always yields the same ids.
void write_library(Database& db, const std::vector<Volume>& library);

}  // namespace lectaria::content_db
