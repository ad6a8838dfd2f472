#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.h"

namespace lectaria {

// Who a working copy is: an id drawn when the copy is made, and how many write
// transactions it has committed. Every write transaction changes this row, so
// the last transaction of the copy's own write-ahead log always holds its page:
// a log that does not is another database's, and one whose id differs is
// another copy's.
struct CopyIdentity {
    std::string id;
    std::int64_t writes = 0;
    // The page of the file that holds the row.
    std::int64_t page = 0;
};

// Gives the database an identity of its own when it has none yet.
Status ensure_copy_identity(Connection& connection);

// Gives a new copy an identity of its own, whatever the file it was made from held.
Status give_new_copy_identity(Connection& connection);

// Makes every write of this connection to a study table, or a migration, count
// on the identity row, in the same transaction. Lasts as long as the connection.
Status count_every_write(Connection& connection);

// The identity, or nothing when the database has none.
Result<std::optional<CopyIdentity>> read_copy_identity(Connection& connection);

}  // namespace lectaria
