#include "db/open_database.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "db/file_facts.h"
#include "db/migrations.h"
#include "db/row_queries.h"
#include "db/shipped_database.h"
#include "db/user_data_restore.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

struct WorkingFiles {
    fs::path working;
    fs::path wal;
    fs::path shm;
    fs::path backup;
    fs::path userdata;

    explicit WorkingFiles(const fs::path& folder)
        : working(folder / "lectaria.db"),
          wal(folder / "lectaria.db-wal"),
          shm(folder / "lectaria.db-shm"),
          backup(folder / "lectaria.db.backup"),
          userdata(folder / "lectaria.db.userdata") {}
};

Status copy_error_checked(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        return make_error(error.message());
    }
    return {};
}

// Moves whatever committed transactions still sit in the write-ahead log into the
// main file, so that a byte copy of it holds everything the user saved.
void checkpoint_old_copy(const fs::path& working) {
    auto connection = Connection::open(working.string());
    if (connection) {
        (void)connection->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)");
    }
}

// Replaces the working copy with the shipped file. The old copy (if any) is kept
// as the backup and as the source of the user-data restore; without both, the
// working copy stays untouched.
Status replace_working_copy(const WorkingFiles& files, const fs::path& shipped, bool had_old_copy) {
    if (had_old_copy) {
        checkpoint_old_copy(files.working);
        if (auto backed_up = copy_error_checked(files.working, files.backup); !backed_up) {
            return backed_up;
        }
        if (auto kept = copy_error_checked(files.working, files.userdata); !kept) {
            return kept;
        }
    }
    remove_quietly(files.wal);
    remove_quietly(files.shm);
    return copy_file_atomically(shipped, files.working);
}

Status apply_connection_pragmas(Connection& connection) {
    return connection.execute_batch("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
}

Result<Connection> open_with_pragmas(const fs::path& working) {
    auto connection = Connection::open(working.string());
    if (!connection) {
        return connection;
    }
    if (auto set = apply_connection_pragmas(*connection); !set) {
        return std::move(set).error();
    }
    return connection;
}

Result<Connection> open_migrated(const fs::path& working) {
    auto connection = open_with_pragmas(working);
    if (!connection) {
        return connection;
    }
    if (auto migrated = run_migrations(*connection); !migrated) {
        return std::move(migrated).error();
    }
    return connection;
}

// Brings the fresh copy's user tables up to date and refills them from the old copy.
Status restore_into_fresh_copy(const WorkingFiles& files) {
    {
        auto connection = open_migrated(files.working);
        if (!connection) {
            return std::move(connection).error();
        }
        if (auto restored = restore_user_data(*connection, files.userdata.string()); !restored) {
            write_diagnostic("[db] WARNING: failed to restore user data: " + restored.error().text);
        } else {
            write_diagnostic("[db] Restored user data from prior install");
        }
    }
    remove_quietly(files.userdata);
    return {};
}

Status refresh_from(const WorkingFiles& files, const fs::path& shipped, const std::string& done_line) {
    const bool had_old_copy = file_exists(files.working);
    if (auto replaced = replace_working_copy(files, shipped, had_old_copy); !replaced) {
        return replaced;
    }
    write_diagnostic(done_line);
    if (had_old_copy && file_exists(files.userdata)) {
        return restore_into_fresh_copy(files);
    }
    return {};
}

std::optional<std::string> refresh_reason(const WorkingFiles& files, const std::optional<std::string>& shipped) {
    if (!file_exists(files.working)) {
        return "[db] No cached DB found, will copy from bundle";
    }
    const auto size = file_size_or_zero(files.working);
    if (size < 1000) {
        return "[db] Cached DB is empty/corrupt (" + std::to_string(size) + " bytes), will replace";
    }
    if (shipped) {
        const auto shipped_time = modification_time(*shipped);
        const auto working_time = modification_time(files.working);
        if (shipped_time && working_time && *shipped_time > *working_time) {
            return "[db] Bundled DB is newer than cached, will update";
        }
    }
    return std::nullopt;
}

Result<std::unique_ptr<DatabaseState>> make_state(Connection connection) {
    return std::make_unique<DatabaseState>(std::move(connection));
}

// The working copy held no verses: take the shipped file once more, carrying the
// user's tables over exactly as a refresh does.
Result<std::unique_ptr<DatabaseState>> copy_again(const WorkingFiles& files, const AppFolders& folders) {
    if (const auto shipped = find_shipped_db(folders)) {
        if (auto refreshed = refresh_from(files, *shipped, "[db] Re-copied bundled DB (was empty)"); !refreshed) {
            return std::move(refreshed).error();
        }
    }
    auto connection = open_migrated(files.working);
    if (!connection) {
        return std::move(connection).error();
    }
    return make_state(std::move(*connection));
}

}  // namespace

Result<std::int64_t> count_verses(Connection& connection) {
    auto statement = connection.prepare("SELECT COUNT(*) FROM verses");
    if (!statement) {
        return std::move(statement).error();
    }
    auto row = first_row(*statement, {{"count", ColumnKind::Integer}});
    if (!row) {
        return std::move(row).error();
    }
    if (!row->has_value()) {
        return make_error(kNoRowsText);
    }
    return (**row)["count"].get<std::int64_t>();
}

Result<std::unique_ptr<DatabaseState>> open_database(const AppFolders& folders) {
    if (!folders.data_folder) {
        return folders.data_folder.error();
    }
    const fs::path data_folder(*folders.data_folder);
    std::error_code error;
    fs::create_directories(data_folder, error);
    if (error) {
        return make_error(error.message());
    }
    const WorkingFiles files(data_folder);
    const auto shipped = find_shipped_db(folders);

    if (const auto reason = refresh_reason(files, shipped)) {
        write_diagnostic(*reason);
        if (!shipped) {
            return make_error(kDatabaseNotFoundText);
        }
        if (auto refreshed = refresh_from(files, *shipped, "[db] Copied bundled DB to " + files.working.string());
            !refreshed) {
            return std::move(refreshed).error();
        }
    }

    std::int64_t verses = 0;
    {
        auto connection = open_with_pragmas(files.working);
        if (!connection) {
            return std::move(connection).error();
        }
        const auto counted = count_verses(*connection);
        verses = counted ? *counted : 0;
        write_diagnostic("[db] Database opened with " + std::to_string(verses) + " verses");
        if (verses != 0) {
            if (auto migrated = run_migrations(*connection); !migrated) {
                return std::move(migrated).error();
            }
            return make_state(std::move(*connection));
        }
    }
    return copy_again(files, folders);
}

}  // namespace lectaria
