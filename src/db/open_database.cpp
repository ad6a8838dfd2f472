/*
 * Takes a start from the data folder to an opened, migrated database. open_database makes the
 * folder, and open_in_folder clears leftovers, recovers a damaged working copy, decides whether
 * the shipped file must be copied in, and opens the result. A copy found to hold no verses is
 * given up and taken from the shipped file once more. Errors of open_in_folder pass through
 * with_space_named, which rewords them when the disk is nearly full.
 */
#include "db/open_database.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <optional>

#include "db/damaged_working_copy.h"
#include "db/durable_files.h"
#include "db/file_facts.h"
#include "db/migrations.h"
#include "db/recovery_notice_file.h"
#include "db/row_queries.h"
#include "db/shipped_database.h"
#include "db/statement_time_bound.h"
#include "db/working_copy.h"
#include "db/working_copy_judgement.h"
#include "db/working_copy_refresh.h"
#include "platform/diagnostics.h"
#include "platform/path_text.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// Room beyond one more working copy that a start may need for its other files.
constexpr std::uintmax_t kRoomBeyondACopy = 1024 * 1024;

// A text means the working copy must be replaced, nothing means it is kept. Without a shipped file
// the times are not compared, so an existing copy of 1000 bytes or more stays in use.
std::optional<std::string> refresh_reason(const WorkingFiles& files, const std::optional<std::string>& shipped) {
    if (!file_exists(files.working)) {
        return "[db] No cached DB found, will copy from bundle";
    }
    const auto size = file_size_or_zero(files.working);
    // A size that cannot be read comes back as 0 and ends here too.
    if (size < 1000) {
        return "[db] Cached DB is empty/corrupt (" + std::to_string(size) + " bytes), will replace";
    }
    if (shipped) {
        const auto shipped_time = modification_time(*shipped);
        const auto working_time = modification_time(files.working);
        // Both times must be known and the shipped one strictly later; equal times keep the
        // working copy.
        if (shipped_time && working_time && *shipped_time > *working_time) {
            return "[db] Bundled DB is newer than cached, will update";
        }
    }
    return std::nullopt;
}

Result<std::unique_ptr<DatabaseState>> make_state(Connection connection, const WorkingFiles& files,
                                                  const std::optional<StudyDataRecovery>& recovery) {
    auto state = std::make_unique<DatabaseState>(std::move(connection));
    if (recovery) {
        state->set_recovery(*recovery, files.notice);
    }
    return state;
}

// A failure that stops the start names the file and what the user can do.
template <typename T>
Result<T> naming_the_file(const WorkingFiles& files, Result<T> result) {
    if (!result) {
        return make_error(result.error().text + " (the study database " + path_text(files.working) +
                          "). Check that it and its folder belong to you and can be read and written; moving it out of "
                          "that folder starts afresh and keeps its study data in it.");
    }
    return result;
}

Result<Connection> open_working_copy(const WorkingFiles& files) {
    return naming_the_file(files, open_migrated(files.working));
}

// The working copy held no verses: take the shipped file once more, carrying the
// user's tables over exactly as a refresh does.
Result<std::unique_ptr<DatabaseState>> copy_again(const WorkingFiles& files, const AppFolders& folders,
                                                  const std::optional<StudyDataRecovery>& recovery) {
    // Without a shipped file the copy is opened as it is, even though it has no verses.
    if (const auto shipped = find_shipped_db(folders)) {
        TRY(refresh_working_copy(files, *shipped, "[db] Re-copied bundled DB (was empty)"));
    }
    return make_state(TRY(open_working_copy(files)), files, recovery);
}

// A start that fails where the data folder has no room for one more working
// copy says so: SQLite's own text ("disk I/O error") does not.
Error with_space_named(const fs::path& data_folder, Error error) {
    struct statvfs space {};
    // f_bavail counts the blocks an ordinary user may take and f_frsize is their size, so the
    // product is in bytes. With a working copy of 50 MiB, the error is reworded below 51 MiB free;
    // from there on, or when statvfs fails, it is passed on unchanged.
    if (::statvfs(data_folder.c_str(), &space) != 0 ||
        static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize >=
            file_size_or_zero(data_folder / WorkingFiles::kWorkingName) + kRoomBeyondACopy) {
        return error;
    }
    return make_error("There is too little free space in " + path_text(data_folder) + " for the study database (" +
                      error.text + "). Free some space there and start again.");
}

Result<std::unique_ptr<DatabaseState>> open_in_folder(const fs::path& data_folder, const AppFolders& folders) {
    const WorkingFiles files(data_folder);
    files.restrict_to_owner();
    remove_stale_temporaries(data_folder, WorkingFiles::kWorkingName);
    remove_quietly(data_folder / "lectaria.db.partial");  // the one fixed temporary name of earlier versions
    TRY(set_aside_files_not_to_open(files));
    const auto shipped = find_shipped_db(folders);
    auto recovery = TRY(recover_damaged_working_copy(files, shipped));
    // Noted before a notice of an earlier start may fill `recovery`: only a recovery made in this
    // start makes the refresh needless.
    const bool recovered_now = recovery.has_value();
    if (!recovery) {
        recovery = load_recovery_notice(files.notice);
    }

    // Decided before a leftover restore writes to the working copy and so moves its time.
    // A recovered working copy is the shipped file already.
    const auto reason = recovered_now ? std::nullopt : refresh_reason(files, shipped);
    if (reason) {
        write_diagnostic(*reason);
    }
    restore_leftover_user_data(files);
    if (reason) {
        // A shipped file is demanded only when a copy is due; a working copy that is kept opens
        // without it.
        if (!shipped) {
            return make_error(kDatabaseNotFoundText);
        }
        TRY(refresh_working_copy(files, *shipped, "[db] Copied bundled DB to " + files.working.string()));
    }

    {
        // The block ends this connection before copy_again replaces the file it has open.
        auto connection = TRY(naming_the_file(files, open_with_pragmas(files.working)));
        std::int64_t verses = 0;
        {
            // The bound covers the count and the migrations; the inner block ends it before the
            // connection is moved into the state.
            const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
            const auto counted = count_verses(connection);
            // A failed count is taken as 0, so a file whose verses table does not read also goes
            // to copy_again.
            verses = counted ? *counted : 0;
            write_diagnostic("[db] Database opened with " + std::to_string(verses) + " verses");
            // An empty copy is not migrated here, since copy_again opens its file through
            // open_migrated.
            if (verses != 0) {
                TRY(naming_the_file(files, migrate_counting_writes(connection)));
            }
        }
        if (verses != 0) {
            return make_state(std::move(connection), files, recovery);
        }
    }
    return copy_again(files, folders, recovery);
}

}  // namespace

Result<std::int64_t> count_verses(Connection& connection) {
    auto statement = TRY(connection.prepare("SELECT COUNT(*) FROM verses"));
    const auto row = TRY(first_row(statement, {{"count", ColumnKind::Integer}}));
    // COUNT(*) gives a row even for an empty table, whose answer is 0, so this is only a guard.
    if (!row) {
        return make_error(kNoRowsText);
    }
    return (*row)["count"].get<std::int64_t>();
}

Result<std::unique_ptr<DatabaseState>> open_database(const AppFolders& folders) {
    const fs::path data_folder(TRY(folders.data_folder));
    TRY(create_private_folder(data_folder));
    auto state = open_in_folder(data_folder, folders);
    // Checked only once the folder exists, because statvfs needs a path it can resolve.
    if (!state) {
        return with_space_named(data_folder, std::move(state).error());
    }
    return state;
}

}  // namespace lectaria
