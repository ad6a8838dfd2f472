#include "db/damaged_working_copy.h"

#include <array>

#include "db/damaged_files.h"
#include "db/database_copies.h"
#include "db/durable_files.h"
#include "db/fault_point.h"
#include "db/file_facts.h"
#include "db/row_queries.h"
#include "db/row_salvage.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

Result<std::int64_t> count_rows(Connection& connection, const char* table) {
    const auto row = TRY(
        query_single(connection, std::string("SELECT COUNT(*) FROM ") + table, {}, {{"count", ColumnKind::Integer}}));
    return row["count"].get<std::int64_t>();
}

// Takes the user rows from the first source that gives any, or that reads
// whole (a user without study data); answers that source, or nothing.
Result<std::optional<fs::path>> restore_from_best_source(Connection& connection,
                                                         const std::array<fs::path, 3>& sources) {
    for (const auto& source : sources) {
        if (!file_exists(source)) {
            continue;
        }
        TRY(connection.execute_batch("BEGIN"));
        const auto salvaged = salvage_user_rows(connection, source);
        TRY(connection.execute_batch("COMMIT"));
        if (salvaged.rows > 0 || salvaged.complete) {
            return std::optional<fs::path>(source);
        }
    }
    return std::optional<fs::path>();
}

}  // namespace

Result<std::optional<StudyDataRecovery>> recover_damaged_working_copy(const WorkingFiles& files,
                                                                      const std::optional<std::string>& shipped) {
    if (!shipped || !file_exists(files.working)) {
        return std::optional<StudyDataRecovery>();
    }
    // A file that cannot be read for another reason (another program holds
    // it, say) is no damage: opening it reports that as before.
    const auto damage = find_damage(files.working);
    if (!damage || !*damage) {
        return std::optional<StudyDataRecovery>();
    }
    const auto size = file_size_or_zero(files.working);
    write_diagnostic(size < 1000 ? "[db] Cached DB is empty/corrupt (" + std::to_string(size) + " bytes), will replace"
                                 : "[db] Cached DB is damaged (" + **damage + "), starting from the bundled DB");
    StudyDataRecovery recovery;
    const fs::path kept = TRY(keep_aside(files.working));
    recovery.kept_as = kept.string();
    fault_point("damaged-copy-kept");

    auto fresh = TRY(TemporaryFile::create(files.folder, WorkingFiles::kWorkingName));
    TRY(copy_file_contents(*shipped, fresh.path()));
    std::optional<fs::path> source;
    {
        auto connection = TRY(Connection::open(fresh.path().string()));
        if (auto usable = check_content_database(connection); !usable) {
            return make_error("The bundled database is damaged (" + usable.error().text +
                              "). Please reinstall the application.");
        }
        TRY(connection.explained(prepare_fresh_copy(connection)));
        source = TRY(connection.explained(restore_from_best_source(connection, {kept, files.userdata, files.backup})));
        recovery.highlights = TRY(count_rows(connection, "highlights"));
        recovery.notes = TRY(count_rows(connection, "notes"));
        recovery.reading_progress = TRY(count_rows(connection, "reading_progress"));
    }
    fault_point("damaged-copy-rows-recovered");
    // The damaged copy's log is kept with it; beside the new copy it would be replayed into it.
    remove_quietly(files.wal);
    remove_quietly(files.shm);
    TRY(fresh.replace(files.working));
    fault_point("damaged-copy-replaced");
    if (source == files.userdata) {
        remove_quietly(files.userdata);
    }
    prune_damaged_copies(files.working);
    write_diagnostic("[db] Recovered " + std::to_string(recovery.highlights) + " highlights, " +
                     std::to_string(recovery.notes) + " notes and " + std::to_string(recovery.reading_progress) +
                     " reading-progress rows from " + (source ? source->string() : std::string("nothing")) +
                     "; the damaged DB is kept as " + recovery.kept_as);
    return std::optional<StudyDataRecovery>(std::move(recovery));
}

}  // namespace lectaria
