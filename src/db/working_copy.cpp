#include "db/working_copy.h"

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
        lectaria::restrict_to_owner(*file);
    }
}

Result<Connection> open_with_pragmas(const fs::path& working) {
    auto connection = TRY(Connection::open(working.string()));
    // Every commit is checkpointed at once, so that after a crash the file alone
    // reads as it does with its log: a start takes a log whose edits or
    // removals the file lacks for one that is not the copy's own.
    TRY(connection.execute_batch("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=1; PRAGMA foreign_keys=ON;"));
    return connection;
}

Result<Connection> open_migrated(const fs::path& working) {
    auto connection = TRY(open_with_pragmas(working));
    TRY(run_migrations(connection));
    return connection;
}

}  // namespace lectaria
