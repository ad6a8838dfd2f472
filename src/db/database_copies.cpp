#include "db/database_copies.h"

#include <sqlite3.h>

#include "db/copy_identity.h"
#include "db/durable_files.h"
#include "db/migrations.h"
#include "db/open_database.h"
#include "db/row_queries.h"
#include "db/statement_time_bound.h"
#include "db/user_row_reading.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

Status run_online_backup(Connection& source, Connection& destination) {
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (backup == nullptr) {
        return make_error(sqlite3_errmsg(destination.handle()));
    }
    (void)sqlite3_backup_step(backup, -1);
    // finish answers the first failure of the steps and leaves its text on the destination.
    if (sqlite3_backup_finish(backup) != SQLITE_OK) {
        return make_error(sqlite3_errmsg(destination.handle()));
    }
    return {};
}

}  // namespace

Status check_content_database(Connection& connection) {
    const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
    if (const auto name = TRY(content_table_not_a_table(connection))) {
        return make_error("its " + *name + " is not a table");
    }
    const auto verdict = TRY(query_single(connection, "PRAGMA quick_check", {}, {{"verdict", ColumnKind::Text}}));
    if (verdict["verdict"] != "ok") {
        return make_error(verdict["verdict"].get<std::string>());
    }
    const auto verses = TRY(count_verses(connection));
    if (verses <= 0) {
        return make_error("it holds no verses");
    }
    return {};
}

// In rollback-journal mode every commit is in the file itself and no log of its
// own is left behind by the rename; opening the working copy switches it to the
// write-ahead log. Commits need not reach the disk one by one: the whole file
// is flushed before the rename, and a crash before that leaves only a
// temporary file.
Status prepare_fresh_copy(Connection& connection) {
    TRY(connection.execute_batch("PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA foreign_keys=ON;"));
    TRY(run_migrations(connection));
    // A copy of its own, whose log no other copy's can pass for.
    return give_new_copy_identity(connection);
}

Result<bool> has_schema(Connection& connection) {
    const auto row =
        TRY(query_single(connection, "SELECT COUNT(*) FROM sqlite_master", {}, {{"count", ColumnKind::Integer}}));
    return row["count"].get<std::int64_t>() > 0;
}

Status write_database_copy(Connection& source, const fs::path& target) {
    auto temporary = TRY(TemporaryFile::create(target.parent_path(), target.filename().string()));
    {
        auto destination = TRY(Connection::open(temporary.path().string()));
        // Flushed once, as a whole, by the replace below.
        TRY(destination.execute_batch("PRAGMA synchronous=OFF"));
        TRY(destination.explained(run_online_backup(source, destination)));
    }
    return temporary.replace(target);
}

Status write_byte_copy(const fs::path& source, const fs::path& target) {
    auto temporary = TRY(TemporaryFile::create(target.parent_path(), target.filename().string()));
    TRY(copy_file_contents(source, temporary.path()));
    return temporary.replace(target);
}

}  // namespace lectaria
