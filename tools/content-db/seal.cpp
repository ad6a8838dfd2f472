/*
 * Settles the planner statistics and journal mode, then rebuilds the file, which SQLite allows
 * only outside a transaction.
 */
#include "seal.h"

#include <stdexcept>

namespace lectaria::content_db {

void seal(Database& db) {
    db.exec("PRAGMA optimize");
    auto mode = db.prepare("PRAGMA journal_mode=DELETE");
    if (!mode.step() || mode.text(0) != "delete")
        throw std::runtime_error("cannot set journal_mode=DELETE");
    // VACUUM fails while another statement is still active.
    mode.reset();
    db.exec("VACUUM");
}

}  // namespace lectaria::content_db
