/*
 * Names the database files of a data folder and opens the working one ready for use.
 * open_with_pragmas sets up the connection, and open_migrated adds the migrations on top of it.
 * The first step that fails ends the opening and its error is returned.
 */
#include "db/working_copy.h"

#include "db/copy_identity.h"
#include "db/migrations.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

WorkingFiles::WorkingFiles(const fs::path& data_folder)
    : folder(data_folder),
      working(data_folder / kWorkingName),
      wal(data_folder / "lectaria.db-wal"),
      shm(data_folder / "lectaria.db-shm"),
      backup(data_folder / "lectaria.db.backup"),
      userdata(data_folder / "lectaria.db.userdata"),
      notice(data_folder / "lectaria.db.recovery-notice") {}

void WorkingFiles::restrict_to_owner() const {
    for (const auto* file : {&working, &wal, &shm, &backup, &userdata}) {
        // The qualifier is needed: inside this method the plain name finds the member, which takes
        // no argument.
        lectaria::restrict_to_owner(*file);
    }
}

Result<Connection> open_with_pragmas(const fs::path& working) {
    auto connection = TRY(Connection::open(working.string()));
    // Write-ahead-log mode is stored in the file, but foreign-key checking belongs to the
    // connection, so it has to be set at each opening.
    TRY(connection.execute_batch("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;"));
    // A start tells the copy's own log from another by the identity row.
    TRY(ensure_copy_identity(connection));
    TRY(count_every_write(connection));
    return connection;
}

Status migrate_counting_writes(Connection& connection) {
    TRY(run_migrations(connection));
    // Tables the migrations made count their writes too.
    return count_every_write(connection);
}

Result<Connection> open_migrated(const fs::path& working) {
    auto connection = TRY(open_with_pragmas(working));
    TRY(migrate_counting_writes(connection));
    return connection;
}

}  // namespace lectaria
