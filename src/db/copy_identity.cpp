/*
 * Keeps one row that names a copy of the database and counts its writes. Creating the identity
 * fills the row with a random id and a zero count, and temporary triggers then raise the count.
 * The triggers are set only where the identity table exists, so ensure_copy_identity has to run
 * before count_every_write.
 */
#include "db/copy_identity.h"

#include <string>
#include <vector>

#include "db/row_queries.h"
#include "db/user_data_restore.h"
#include "db/user_row_reading.h"

namespace lectaria {

namespace {

constexpr const char* kIdentityTable = "copy_identity";

}  // namespace

Status ensure_copy_identity(Connection& connection) {
    if (TRY(is_table(connection, kIdentityTable))) {
        return {};
    }
    TRY(give_new_copy_identity(connection));
    // Into the file at once: a log left by the next crash then holds the same
    // identity the file alone does, and reads as this copy's own rather than
    // being judged row by row as a copy made before identities.
    return connection.execute_batch("PRAGMA wal_checkpoint(TRUNCATE);");
}

// Dropping, creating and filling the table form one transaction, so no other connection sees the
// table without its row. It begins its own transaction and so must not be called inside one.
// Sixteen random bytes in hex make an id of 32 characters.
Status give_new_copy_identity(Connection& connection) {
    return connection.execute_batch(
        "BEGIN;"
        "DROP TABLE IF EXISTS main.copy_identity;"
        "CREATE TABLE main.copy_identity (id TEXT NOT NULL, writes INTEGER NOT NULL);"
        "INSERT INTO main.copy_identity (id, writes) VALUES (lower(hex(randomblob(16))), 0);"
        "COMMIT;");
}

Status count_every_write(Connection& connection) {
    // Without the table the triggers would have nothing to update and would make the writes fail,
    // so none are created.
    if (!TRY(is_table(connection, kIdentityTable))) {
        return {};
    }
    std::vector<std::string> tables(kRestoredTables.begin(), kRestoredTables.end());
    tables.emplace_back("schema_migrations");
    for (const auto& table : tables) {
        if (!TRY(is_table(connection, table))) {
            // A table created later has no trigger until this runs again.
            continue;
        }
        for (const std::string event : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string trigger = quote_identifier("count_" + event + "_" + table);
            // A temporary trigger lives in the connection and leaves the file's schema alone.
            // SQLite fires it for each row, so one UPDATE of three rows adds 3, and a rollback
            // takes the count back too.
            TRY(connection.execute_batch("CREATE TEMP TRIGGER IF NOT EXISTS " + trigger + " AFTER " + event +
                                         " ON main." + quote_identifier(table) +
                                         " BEGIN UPDATE copy_identity SET writes = writes + 1; END;"));
        }
    }
    return {};
}

Result<std::optional<CopyIdentity>> read_copy_identity(Connection& connection) {
    // Asking the schema first makes a missing table an empty answer rather than an SQL error. The
    // single short row fits on the table's root page, so rootpage is the page that holds it.
    const auto table = TRY(query_optional(connection, "SELECT type, rootpage FROM main.sqlite_schema WHERE name = ?1",
                                          {std::string_view(kIdentityTable)},
                                          {{"type", ColumnKind::Text}, {"rootpage", ColumnKind::Integer}}));
    // A view or index of this name does not count as an identity.
    if (!table || (*table)["type"] != "table") {
        return std::optional<CopyIdentity>();
    }
    const auto row = TRY(query_optional(connection, "SELECT id, writes FROM main.copy_identity", {},
                                        {{"id", ColumnKind::Text}, {"writes", ColumnKind::Integer}}));
    if (!row) {
        return std::optional<CopyIdentity>();
    }
    return std::optional<CopyIdentity>(CopyIdentity{(*row)["id"].get<std::string>(),
                                                    (*row)["writes"].get<std::int64_t>(),
                                                    (*table)["rootpage"].get<std::int64_t>()});
}

}  // namespace lectaria
