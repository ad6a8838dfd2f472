#include "db/damaged_working_copy.h"

#include <algorithm>
#include <vector>

#include "db/damaged_files.h"
#include "db/database_copies.h"
#include "db/durable_files.h"
#include "db/fault_point.h"
#include "db/file_facts.h"
#include "db/file_kinds.h"
#include "db/recovery_notice_file.h"
#include "db/row_queries.h"
#include "db/row_salvage.h"
#include "db/transaction.h"
#include "db/user_row_reading.h"
#include "db/working_copy_judgement.h"
#include "platform/diagnostics.h"
#include "platform/path_text.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

Result<std::int64_t> count_rows(Connection& connection, const std::string& sql) {
    const auto row = TRY(query_single(connection, sql, {}, {{"count", ColumnKind::Integer}}));
    return row["count"].get<std::int64_t>();
}

// Highlights and notes as the lists show them: on a verse of the library.
Result<std::int64_t> count_listed(Connection& connection, const char* table) {
    return count_rows(connection, std::string("SELECT COUNT(*) FROM ") + table +
                                      " t JOIN verses v ON t.verse_id = v.id JOIN chapters c ON v.chapter_id = c.id"
                                      " JOIN books b ON c.book_id = b.id JOIN volumes vol ON b.volume_id = vol.id");
}

Result<SalvagedRows> salvage_in_transaction(Connection& connection, const fs::path& source,
                                            SameIdOtherValues same_id = SameIdOtherValues::Skip) {
    auto transaction = TRY(Transaction::begin(connection));
    const auto salvaged = salvage_user_rows(connection, source, same_id);
    TRY(transaction.commit());
    return salvaged;
}

// What the damaged copy gives: read with its log, and where it has one, the
// file alone too (a log that is not its own hides the file's rows); every row
// that either reads is kept, by id. The log's rows come first, as the newer
// where the log is the file's own; a highlight or note the file alone holds in
// another version stays beside it under a new id.
Result<SalvagedRows> salvage_damaged_copy(Connection& connection, const fs::path& kept, const fs::path& folder) {
    SalvagedRows from{0, false};
    if (file_facts(kept).kind != FileKind::Regular) {
        return from;
    }
    std::vector<SalvagedRows> views;
    views.push_back(TRY(salvage_in_transaction(connection, kept)));
    if (file_facts(fs::path(kept.string() + "-wal")).kind == FileKind::Regular) {
        if (auto alone = copy_without_log(kept, folder)) {
            views.push_back(TRY(salvage_in_transaction(connection, alone->path(), SameIdOtherValues::KeepUnderNewId)));
        }
    }
    for (const auto& view : views) {
        from.rows += view.rows;
        from.complete = from.complete || view.complete;
        // Both views read mostly the same rows: the wrong ones counted once.
        from.dropped = std::max(from.dropped, view.dropped);
    }
    return from;
}

// Takes the user rows from the damaged copy; where it gives none and does not
// read whole, from ".userdata", else from ".backup". Answers the source used.
Result<std::optional<fs::path>> restore_from_best_source(Connection& connection, const fs::path& kept,
                                                         const WorkingFiles& files, StudyDataRecovery& recovery) {
    const auto damaged = TRY(salvage_damaged_copy(connection, kept, files.folder));
    recovery.dropped = damaged.dropped;
    if (damaged.rows > 0 || damaged.complete) {
        return std::optional<fs::path>(kept);
    }
    for (const auto& source : {files.userdata, files.backup}) {
        if (file_facts(source).kind != FileKind::Regular) {
            continue;
        }
        const auto salvaged = TRY(salvage_in_transaction(connection, source));
        if (salvaged.rows > 0 || salvaged.complete) {
            recovery.dropped = salvaged.dropped;
            return std::optional<fs::path>(source);
        }
    }
    return std::optional<fs::path>();
}

// Gives the damaged working copy a second name. What is no file (a folder, a
// FIFO) is moved aside instead, and so is a file that can neither be linked nor read.
Result<fs::path> keep_damaged_copy(const fs::path& working) {
    const auto kind = file_facts(working).kind;
    if (kind == FileKind::Folder || kind == FileKind::NotAFile) {
        return move_aside(working);
    }
    auto kept = keep_aside(working);
    if (!kept && kind == FileKind::Unreadable) {
        return move_aside(working);
    }
    return kept;
}

std::string damage_line(const fs::path& working, const std::string& damage) {
    if (file_facts(working).kind == FileKind::Regular && file_size_or_zero(working) < 1000) {
        return "[db] Cached DB is empty/corrupt (" + std::to_string(file_size_or_zero(working)) +
               " bytes), will replace";
    }
    return "[db] Cached DB is damaged (" + damage + "), starting from the bundled DB";
}

// Opening the working copy replays its log into the file: where the log may not
// be its own, a copy of both is kept first, or the start ends, saying why.
Status keep_copy_before_replay(const WorkingFiles& files, const std::string& why) {
    auto kept = copy_aside(files.working);
    if (!kept) {
        return make_error("The study database " + path_text(files.working) + " cannot be checked (" + why +
                          "), and no copy of it and its write-ahead log can be kept before the log goes into it (" +
                          kept.error().text + "). Free some space in " + path_text(files.folder) + " and start again.");
    }
    write_diagnostic("[db] Cached DB cannot be checked (" + why + "); it is kept with its log as " + kept->string() +
                     " before the log goes into it");
    return {};
}

}  // namespace

Result<std::optional<StudyDataRecovery>> recover_damaged_working_copy(const WorkingFiles& files,
                                                                      const std::optional<std::string>& shipped) {
    const auto judgement = judge_working_copy(files);
    switch (judgement.verdict) {
        case Judgement::Verdict::Sound: return std::optional<StudyDataRecovery>();
        case Judgement::Verdict::LogUndecided:
            TRY(keep_copy_before_replay(files, judgement.why));
            return std::optional<StudyDataRecovery>();
        case Judgement::Verdict::Damaged: break;
    }
    const std::string& damage = judgement.why;
    if (!shipped) {
        const fs::path kept = TRY(keep_damaged_copy(files.working));
        return make_error("The study database " + path_text(files.working) + " is damaged (" + damage +
                          ") and there is no bundled database to start from; it is kept as " + path_text(kept) +
                          ". Please reinstall the application.");
    }
    write_diagnostic(damage_line(files.working, damage));
    StudyDataRecovery recovery;
    const fs::path kept = TRY(keep_damaged_copy(files.working));
    recovery.kept_as = path_text(kept);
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
        source = TRY(connection.explained(restore_from_best_source(connection, kept, files, recovery)));
        recovery.highlights = TRY(count_listed(connection, "highlights"));
        recovery.notes = TRY(count_listed(connection, "notes"));
        recovery.reading_progress = TRY(count_rows(connection, "SELECT COUNT(*) FROM reading_progress"));
    }
    // On disk before the working copy is replaced: a start that ends from here on still tells.
    TRY(save_recovery_notice(files.notice, recovery));
    fault_point("damaged-copy-rows-recovered");
    // The damaged copy's log is kept with it; beside the new copy it would be replayed into it.
    remove_quietly(files.wal);
    remove_quietly(files.shm);
    TRY(fresh.replace(files.working));
    fault_point("damaged-copy-replaced");
    if (source == files.userdata) {
        remove_quietly(files.userdata);
    }
    prune_damaged_copies(files.working, kept);
    write_diagnostic("[db] Recovered " + std::to_string(recovery.highlights) + " highlights, " +
                     std::to_string(recovery.notes) + " notes and " + std::to_string(recovery.reading_progress) +
                     " reading-progress rows from " + (source ? source->string() : std::string("nothing")) +
                     (recovery.dropped > 0
                          ? ", leaving out " + std::to_string(recovery.dropped) + " rows of the wrong kind"
                          : std::string()) +
                     "; the damaged DB is kept as " + recovery.kept_as);
    return std::optional<StudyDataRecovery>(std::move(recovery));
}

}  // namespace lectaria
