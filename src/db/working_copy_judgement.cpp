#include "db/working_copy_judgement.h"

#include <sqlite3.h>

#include "db/copy_identity.h"
#include "db/damaged_files.h"
#include "db/file_facts.h"
#include "db/file_kinds.h"
#include "db/row_queries.h"
#include "db/statement_time_bound.h"
#include "db/user_data_restore.h"
#include "db/user_row_reading.h"
#include "db/write_ahead_log.h"
#include "platform/diagnostics.h"
#include "platform/path_text.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kSmallestDatabase = 1000;

enum class LogOwner { Copy, Other };

bool log_has_content(const WorkingFiles& files) {
    return file_facts(files.wal).kind == FileKind::Regular && file_size_or_zero(files.wal) > 0;
}

bool reads_as_torn(const Connection& connection) {
    const int primary = connection.last_error_code() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A read that ran past its bound tells nothing of the file.
Error read_failure(const Connection& connection, Error error) {
    if ((connection.last_error_code() & 0xff) == SQLITE_INTERRUPT) {
        return Error{"reading it takes too long"};
    }
    return connection.with_system_reason(std::move(error));
}

// A file older than its identity row: its log is its own when the file alone
// holds no row that the file read with the log lacks (a log laid over another
// file reads as sound, with the ids of the file's rows on rows of its own), and
// the two read together pass the quick check.
Result<LogOwner> owner_by_rows(Connection& alone, Connection& with_log) {
    auto verdict = query_single(with_log, "PRAGMA quick_check", {}, {{"verdict", ColumnKind::Text}});
    if (!verdict) {
        return reads_as_torn(with_log) ? Result<LogOwner>(LogOwner::Other)
                                       : Result<LogOwner>(read_failure(with_log, std::move(verdict).error()));
    }
    if ((*verdict)["verdict"] != "ok") {
        return LogOwner::Other;
    }
    auto missing = holds_rows_missing_from(alone, with_log, kRestoredTables);
    if (!missing) {
        // A file whose last checkpoint stopped half-way reads only with its log.
        if (reads_as_torn(alone)) {
            return LogOwner::Copy;
        }
        return read_failure(reads_as_torn(with_log) ? alone : with_log, std::move(missing).error());
    }
    return *missing ? LogOwner::Other : LogOwner::Copy;
}

// Whose log lies beside the working copy. Every write transaction of the copy
// changes its identity row, so its own log's last transaction holds that row's
// page, with the file's id and no fewer writes. A failure leaves it undecided.
Result<LogOwner> log_owner(const WorkingFiles& files) {
    const auto log = TRY(read_log_commits(files.wal));
    if (log.committed_frames == 0) {
        return LogOwner::Copy;  // SQLite replays nothing of it
    }
    auto alone = TRY(Connection::open_file_alone(files.working.string()));
    const StatementTimeBound alone_bound(alone, StatementTimeBound::kAtStart);
    auto with_log = TRY(Connection::open_read_only(files.working.string()));
    const StatementTimeBound bound(with_log, StatementTimeBound::kAtStart);
    auto in_file = read_copy_identity(alone);
    if (!in_file) {
        if (reads_as_torn(alone)) {
            return LogOwner::Copy;
        }
        return read_failure(alone, std::move(in_file).error());
    }
    if (!*in_file) {
        return owner_by_rows(alone, with_log);
    }
    const auto page_size = query_single(alone, "PRAGMA page_size", {}, {{"size", ColumnKind::Integer}});
    if (!page_size) {
        return read_failure(alone, page_size.error());
    }
    if ((*page_size)["size"].get<std::int64_t>() != log.page_size ||
        !log.last_transaction_pages.contains((*in_file)->page)) {
        return LogOwner::Other;
    }
    auto in_log = read_copy_identity(with_log);
    if (!in_log) {
        return reads_as_torn(with_log) ? Result<LogOwner>(LogOwner::Other)
                                       : Result<LogOwner>(read_failure(with_log, std::move(in_log).error()));
    }
    const bool own = *in_log && (*in_log)->id == (*in_file)->id && (*in_log)->writes >= (*in_file)->writes;
    return own ? LogOwner::Copy : LogOwner::Other;
}

Judgement damaged(std::string why) { return Judgement{Judgement::Verdict::Damaged, std::move(why)}; }

}  // namespace

Judgement judge_working_copy(const WorkingFiles& files) {
    const auto facts = file_facts(files.working);
    if (facts.kind == FileKind::Missing) {
        return {};
    }
    if (facts.kind != FileKind::Regular) {
        return damaged(facts.why);
    }
    if (log_has_content(files)) {
        // Too small to hold a database, whatever a log beside it holds.
        if (file_size_or_zero(files.working) < kSmallestDatabase) {
            return damaged("it is empty beside a write-ahead log");
        }
        const auto owner = log_owner(files);
        if (!owner) {
            return Judgement{Judgement::Verdict::LogUndecided, owner.error().text};
        }
        if (*owner == LogOwner::Other) {
            return damaged("its write-ahead log is not its own");
        }
    }
    // The log, if any, is the copy's own: the file is read with it. A read that
    // fails for another reason than damage, or runs past its bound, finds none.
    const auto damage = find_damage(files.working);
    if (!damage) {
        return {};
    }
    if (*damage) {
        return damaged(**damage);
    }
    auto connection = Connection::open_read_only(files.working.string());
    if (!connection) {
        return {};
    }
    const StatementTimeBound bound(*connection, StatementTimeBound::kAtStart);
    const auto wrong = table_with_wrong_kind(*connection);
    if (wrong && *wrong) {
        return damaged("the table " + **wrong + " holds values of the wrong kind");
    }
    return {};
}

Status set_aside_files_not_to_open(const WorkingFiles& files) {
    for (const auto* file : {&files.wal, &files.shm, &files.userdata, &files.backup}) {
        const auto facts = file_facts(*file);
        if (facts.kind == FileKind::Missing || facts.kind == FileKind::Regular) {
            continue;
        }
        auto kept = move_aside(*file);
        if (!kept) {
            return make_error("The file " + path_text(*file) + " cannot be used (" + facts.why +
                              ") and cannot be moved aside (" + kept.error().text +
                              "). Move it out of that folder and start again.");
        }
        write_diagnostic("[db] " + file->filename().string() + " cannot be used (" + facts.why + "), kept as " +
                         kept->string());
    }
    return {};
}

}  // namespace lectaria
