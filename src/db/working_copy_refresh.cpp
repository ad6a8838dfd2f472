#include "db/working_copy_refresh.h"

#include <sqlite3.h>

#include <optional>
#include <system_error>
#include <vector>

#include "db/damaged_files.h"
#include "db/database_copies.h"
#include "db/durable_files.h"
#include "db/fault_point.h"
#include "db/file_facts.h"
#include "db/row_queries.h"
#include "db/row_salvage.h"
#include "db/statement_time_bound.h"
#include "db/user_data_restore.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

enum class OldCopyKind { Database, NoDatabase, InUse };

struct OldCopy {
    OldCopyKind kind;
    std::optional<Connection> connection;
};

// Opens the working copy that is about to be replaced and takes it out of
// write-ahead-log mode, which moves the log's content into the file. SQLite
// allows that only when no other connection has the file open, and that is
// what the rename needs: a program still holding the old copy would share the
// new copy's "-wal" and "-shm" files by name, and its checkpoint on closing
// could write the new copy's log into the old file and delete it.
Result<OldCopy> open_old_copy(const fs::path& working) {
    auto connection = TRY(Connection::open(working.string()));
    auto mode = query_single(connection, "PRAGMA journal_mode=DELETE", {}, {{"mode", ColumnKind::Text}});
    if (!mode) {
        switch (connection.last_error_code() & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return OldCopy{OldCopyKind::InUse, std::nullopt};
            case SQLITE_NOTADB: return OldCopy{OldCopyKind::NoDatabase, std::nullopt};
            default: return connection.with_system_reason(std::move(mode).error());
        }
    }
    if ((*mode)["mode"] != "delete") {
        return OldCopy{OldCopyKind::InUse, std::nullopt};
    }
    if (!TRY(has_schema(connection))) {
        return OldCopy{OldCopyKind::NoDatabase, std::nullopt};
    }
    return OldCopy{OldCopyKind::Database, std::move(connection)};
}

bool holds_database(const fs::path& path) {
    if (!file_exists(path)) {
        return false;
    }
    auto connection = Connection::open(path.string());
    if (!connection) {
        return false;
    }
    const auto schema = has_schema(*connection);
    return schema && *schema;
}

// Restores the old copy's user rows; a table left out counts as a failure,
// since the new copy would then lack that table's rows.
Status restore_every_table(Connection& connection, const fs::path& old_copy) {
    const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
    std::vector<std::string> skipped;
    TRY(restore_user_data(connection, old_copy.string(), &skipped));
    if (!skipped.empty()) {
        return make_error("the table " + skipped.front() + " could not be copied");
    }
    return {};
}

// One refresh: the steps in order, each of which may end it early.
class Refresh {
public:
    Refresh(const WorkingFiles& files, TemporaryFile fresh) : files_(files), fresh_(std::move(fresh)) {}

    Status run(const fs::path& shipped, const std::string& done_line) {
        TRY(copy_file_contents(shipped, fresh_.path()));
        fault_point("shipped-copied");
        const Built built = TRY(build_fresh_copy());
        if (built == Built::KeepWorkingCopy) {
            return {};
        }
        TRY(replace_working_copy());
        write_diagnostic(done_line);
        if (built == Built::Restored) {
            write_diagnostic("[db] Restored user data from prior install");
            remove_quietly(files_.userdata);
        }
        return {};
    }

private:
    enum class Built { Restored, WithoutRestore, KeepWorkingCopy };

    Result<Built> build_fresh_copy() {
        auto connection = TRY(Connection::open(fresh_.path().string()));
        if (auto usable = check_content_database(connection); !usable) {
            TRY(keep_for_damaged_shipped_file(usable.error().text));
            return Built::KeepWorkingCopy;
        }
        if (file_exists(files_.working) && !TRY(save_old_copy())) {
            return Built::KeepWorkingCopy;
        }
        TRY(connection.explained(prepare_fresh_copy(connection)));
        fault_point("fresh-copy-migrated");
        Built built = Built::WithoutRestore;
        if (file_exists(files_.userdata)) {
            if (auto outcome = restore_every_table(connection, files_.userdata); !outcome) {
                write_diagnostic("[db] WARNING: failed to restore user data: " + outcome.error().text);
                if (old_copy_holds_data_) {
                    write_diagnostic("[db] Keeping the cached DB and " + files_.userdata.string() +
                                     "; the update is tried again at the next start");
                    return Built::KeepWorkingCopy;
                }
            } else {
                built = Built::Restored;
                fault_point("user-data-restored");
            }
        }
        TRY(connection.explained(check_content_database(connection)));
        return built;
    }

    Status keep_for_damaged_shipped_file(const std::string& reason) {
        if (!file_exists(files_.working)) {
            return make_error("The bundled database is damaged (" + reason + "). Please reinstall the application.");
        }
        write_diagnostic("[db] Bundled DB is damaged (" + reason + "), keeping the cached DB");
        return {};
    }

    // Answers whether the refresh may go on.
    Result<bool> save_old_copy() {
        // Opening writes to the old copy. Its time is put back, so that a
        // refresh that does not finish still finds the shipped file newer and
        // is tried again at the next start.
        const auto made = modification_time(files_.working);
        auto old = TRY(open_old_copy(files_.working));
        if (made) {
            std::error_code ignored;
            fs::last_write_time(files_.working, *made, ignored);
        }
        fault_point("old-copy-opened");
        switch (old.kind) {
            case OldCopyKind::InUse:
                write_diagnostic("[db] Cached DB is open in another program; the update waits for the next start");
                return false;
            case OldCopyKind::NoDatabase:
                // Its bytes are kept, but never in place of a backup that holds a database.
                TRY(move_aside_if_damaged(files_.backup));
                if (!holds_database(files_.backup)) {
                    TRY(write_byte_copy(files_.working, files_.backup));
                }
                return true;
            case OldCopyKind::Database: break;
        }
        if (file_exists(files_.userdata)) {
            write_diagnostic("[db] Update postponed: " + files_.userdata.string() +
                             " holds user data not yet restored");
            return false;
        }
        TRY(move_aside_if_damaged(files_.backup));
        TRY(write_database_copy(*old.connection, files_.backup));
        fault_point("backup-written");
        TRY(write_database_copy(*old.connection, files_.userdata));
        fault_point("userdata-written");
        old_copy_holds_data_ = true;
        return true;
    }

    Status replace_working_copy() {
        fault_point("fresh-copy-complete");
        // The old copy was taken out of write-ahead-log mode (or held no
        // database): neither file holds anything, and a stale log beside the
        // new copy would be replayed into it.
        remove_quietly(files_.wal);
        remove_quietly(files_.shm);
        TRY(fresh_.replace(files_.working));
        fault_point("working-copy-replaced");
        return {};
    }

    const WorkingFiles& files_;
    TemporaryFile fresh_;
    bool old_copy_holds_data_ = false;
};

// A damaged user-data copy gives what can still be read of it and goes aside,
// so that it neither holds up every later refresh nor is overwritten by one.
void salvage_damaged_user_data(Connection& working, const WorkingFiles& files) {
    const auto damage = find_damage(files.userdata);
    if (!damage || !*damage) {
        return;
    }
    const auto salvaged = salvage_user_rows(working, files.userdata);
    write_diagnostic("[db] Recovered " + std::to_string(salvaged.rows) + " rows of the damaged " +
                     files.userdata.string());
    (void)move_aside_if_damaged(files.userdata);
}

}  // namespace

Status refresh_working_copy(const WorkingFiles& files, const fs::path& shipped, const std::string& done_line) {
    auto fresh = TRY(TemporaryFile::create(files.folder, WorkingFiles::kWorkingName));
    return Refresh(files, std::move(fresh)).run(shipped, done_line);
}

void restore_leftover_user_data(const WorkingFiles& files) {
    if (!file_exists(files.userdata) || !file_exists(files.working)) {
        return;
    }
    // A working copy that does not open as a database gets the rows with the
    // next refresh instead.
    auto connection = open_migrated(files.working);
    if (!connection) {
        return;
    }
    if (auto outcome = restore_every_table(*connection, files.userdata); !outcome) {
        write_diagnostic("[db] WARNING: failed to restore user data: " + outcome.error().text);
        salvage_damaged_user_data(*connection, files);
        return;
    }
    write_diagnostic("[db] Restored user data from prior install");
    fault_point("leftover-restored");
    remove_quietly(files.userdata);
}

}  // namespace lectaria
