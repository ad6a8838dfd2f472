#include "db/working_copy_judgement.h"

#include <sqlite3.h>

#include "db/damaged_files.h"
#include "db/file_facts.h"
#include "db/file_kinds.h"
#include "db/row_queries.h"
#include "db/statement_time_bound.h"
#include "db/user_row_reading.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kSmallestDatabase = 1000;

bool log_has_content(const WorkingFiles& files) {
    return file_facts(files.wal).kind == FileKind::Regular && file_size_or_zero(files.wal) > 0;
}

// A read that ran past its bound counts as damage: such a file cannot serve.
template <typename T>
Result<std::optional<std::string>> bounded_read_failure(const Connection& connection, Result<T> read) {
    if ((connection.last_error_code() & 0xff) == SQLITE_INTERRUPT) {
        return std::optional<std::string>("reading it takes too long");
    }
    return connection.with_system_reason(std::move(read).error());
}

// Whether the file read without its log holds a row that the file read with it
// lacks, or holds in other values: a log of another copy laid over the file
// reads as sound, with the ids of the file's rows on rows of its own.
Result<bool> log_drops_rows(const WorkingFiles& files, const std::set<std::string>& with_log) {
    auto alone = TRY(copy_without_log(files.working, files.folder));
    auto connection = TRY(Connection::open_read_only(alone.path().string()));
    const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
    // A file whose last checkpoint stopped half-way reads only with its log.
    const auto rows = user_row_texts(connection);
    if (!rows) {
        return false;
    }
    for (const auto& row : *rows) {
        if (!with_log.contains(row)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Result<std::optional<std::string>> judge_working_copy(const WorkingFiles& files) {
    const auto facts = file_facts(files.working);
    if (facts.kind == FileKind::Missing) {
        return std::optional<std::string>();
    }
    if (facts.kind != FileKind::Regular) {
        return std::optional<std::string>(facts.why);
    }
    const bool has_log = log_has_content(files);
    // Too small to hold a database, whatever a log beside it holds.
    if (file_size_or_zero(files.working) < kSmallestDatabase && has_log) {
        return std::optional<std::string>("it is empty beside a write-ahead log");
    }
    if (auto damage = TRY(find_damage(files.working))) {
        return damage;
    }
    std::set<std::string> with_log;
    {
        auto connection = TRY(Connection::open_read_only(files.working.string()));
        const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
        auto wrong = table_with_wrong_kind(connection);
        if (!wrong) {
            return bounded_read_failure(connection, std::move(wrong));
        }
        if (*wrong) {
            return std::optional<std::string>("the table " + **wrong + " holds values of the wrong kind");
        }
        if (!has_log) {
            return std::optional<std::string>();
        }
        // A log laid over another file than its own reads as a torn database somewhere.
        auto verdict = query_single(connection, "PRAGMA quick_check", {}, {{"verdict", ColumnKind::Text}});
        if (!verdict) {
            return bounded_read_failure(connection, std::move(verdict));
        }
        if ((*verdict)["verdict"] != "ok") {
            return std::optional<std::string>("its write-ahead log does not fit it: " +
                                              (*verdict)["verdict"].get<std::string>());
        }
        auto rows = user_row_texts(connection);
        if (!rows) {
            return bounded_read_failure(connection, std::move(rows));
        }
        with_log = std::move(*rows);
    }
    if (TRY(log_drops_rows(files, with_log))) {
        return std::optional<std::string>(
            "its write-ahead log may not be its own: without it the file holds rows "
            "the log hides");
    }
    return std::optional<std::string>();
}

Status set_aside_files_not_to_open(const WorkingFiles& files) {
    for (const auto* file : {&files.wal, &files.shm, &files.userdata, &files.backup}) {
        const auto facts = file_facts(*file);
        if (facts.kind == FileKind::Missing || facts.kind == FileKind::Regular) {
            continue;
        }
        auto kept = move_aside(*file);
        if (!kept) {
            return make_error("The file " + file->string() + " cannot be used (" + facts.why +
                              ") and cannot be moved aside (" + kept.error().text +
                              "). Move it out of that folder and start again.");
        }
        write_diagnostic("[db] " + file->filename().string() + " cannot be used (" + facts.why + "), kept as " +
                         kept->string());
    }
    return {};
}

}  // namespace lectaria
