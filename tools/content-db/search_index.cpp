#include "search_index.h"

#include <array>
#include <string>

namespace lectaria::content_db {

void build_search_index(Database& db) {
    for (const std::string table : std::array{"lectaria_fts", "hymns_fts", "talks_fts"}) {
        db.exec("INSERT INTO " + table + "(" + table + ") VALUES ('rebuild')");
        // One segment per table keeps every search to a single b-tree walk.
        db.exec("INSERT INTO " + table + "(" + table + ") VALUES ('optimize')");
    }
}

}  // namespace lectaria::content_db
