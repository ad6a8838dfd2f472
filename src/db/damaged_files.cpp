#include "db/damaged_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/database_copies.h"
#include "db/durable_files.h"
#include "db/file_facts.h"
#include "db/file_kinds.h"
#include "db/row_queries.h"
#include "db/statement_time_bound.h"
#include "db/user_data_restore.h"
#include "db/user_row_reading.h"
#include "db/working_copy.h"
#include "platform/diagnostics.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDamagedCopiesKept = 3;

std::string damaged_prefix(const fs::path& file) { return file.filename().string() + ".damaged-"; }

bool is_companion(const std::string& name) {
    return name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
}

fs::path with_suffix(const fs::path& file, const char* suffix) { return fs::path(file.string() + suffix); }

// The damaged copies of `file`, newest first: their names end in the time they were made.
std::vector<fs::path> damaged_copies(const fs::path& file) {
    const std::string prefix = damaged_prefix(file);
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && !is_companion(name)) {
            copies.push_back(it->path());
        }
    }
    std::sort(copies.begin(), copies.end(), [](const fs::path& a, const fs::path& b) { return a > b; });
    return copies;
}

// "<name>.damaged-20261217-201530", with "-2", "-3" ... after it when two are made within a second.
fs::path unused_damaged_name(const fs::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const fs::path base = file.parent_path() / (damaged_prefix(file) + stamp);
    fs::path name = base;
    auto taken = [](const fs::path& path) { return file_facts(path).kind != FileKind::Missing; };
    for (int n = 2; taken(name) || taken(with_suffix(name, "-wal")); ++n) {
        name = with_suffix(base, ("-" + std::to_string(n)).c_str());
    }
    return name;
}

// A read past its time bound counts too: such a file cannot serve a start.
bool is_damage_code(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_INTERRUPT;
}

// The user tables the file holds: those a crash or a disk fault can tear, since
// nothing else is written after the file is made.
Result<std::vector<std::string>> user_tables(Connection& connection) {
    std::vector<std::string> tables;
    for (const std::string table : kRestoredTables) {
        const auto row =
            TRY(query_single(connection, "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1",
                             {std::string_view(table)}, {{"count", ColumnKind::Integer}}));
        if (row["count"].get<std::int64_t>() != 0) {
            tables.push_back(table);
        }
    }
    return tables;
}

Result<std::optional<std::string>> damage_in(Connection& connection) {
    if (const auto name = TRY(content_table_not_a_table(connection))) {
        return std::optional<std::string>("its " + *name + " is not a table");
    }
    if (const auto name = TRY(user_table_not_a_table(connection))) {
        return std::optional<std::string>("its " + *name + " is not a table");
    }
    for (const auto& table : TRY(user_tables(connection))) {
        const auto verdict = TRY(query_single(connection, "PRAGMA quick_check(" + quote_identifier(table) + ")", {},
                                              {{"verdict", ColumnKind::Text}}));
        if (verdict["verdict"] != "ok") {
            return std::optional<std::string>(verdict["verdict"].get<std::string>());
        }
    }
    return std::optional<std::string>();
}

// What a user cannot make again: notes and highlights. Settings and reading
// progress move on by themselves and tell nothing of a kept copy's worth.
constexpr std::array<const char*, 2> kIrreplaceableTables = {"highlights", "notes"};

// Whether one reading of a kept copy holds a note or highlight the working copy
// lacks; one that cannot be read whole may, one that holds no database does not.
bool reading_may_hold_missing_rows(Result<Connection> copy, Connection& working) {
    if (!copy) {
        return true;
    }
    const StatementTimeBound bound(*copy, StatementTimeBound::kAtStart);
    const auto missing = holds_rows_missing_from(*copy, working, kIrreplaceableTables);
    if (!missing) {
        return (copy->last_error_code() & 0xff) != SQLITE_NOTADB;
    }
    return *missing;
}

// Whether a kept copy may hold a note or highlight the working copy lacks, read
// with its log and without it.
bool may_hold_missing_rows(const fs::path& copy, Connection* working) {
    const auto facts = file_facts(copy);
    switch (facts.kind) {
        case FileKind::Missing:
        case FileKind::NotAFile: return false;
        case FileKind::Folder:
        case FileKind::Unreadable: return true;
        case FileKind::Regular: break;
    }
    if (working == nullptr) {
        return true;
    }
    if (reading_may_hold_missing_rows(Connection::open_read_only(copy.string()), *working)) {
        return true;
    }
    return file_facts(with_suffix(copy, "-wal")).kind == FileKind::Regular &&
           reading_may_hold_missing_rows(Connection::open_file_alone(copy.string()), *working);
}

}  // namespace

Result<std::optional<std::string>> find_damage(const fs::path& file) {
    auto connection = TRY(Connection::open_read_only(file.string()));
    const StatementTimeBound bound(connection, StatementTimeBound::kAtStart);
    auto damage = damage_in(connection);
    if (!damage && is_damage_code(connection.last_error_code())) {
        return std::optional<std::string>(damage.error().text);
    }
    return connection.explained(std::move(damage));
}

Result<fs::path> keep_aside(const fs::path& file) {
    std::optional<fs::path> kept;
    for (const auto& copy : damaged_copies(file)) {
        std::error_code error;
        if (fs::equivalent(copy, file, error)) {
            kept = copy;
        }
    }
    if (!kept) {
        kept = unused_damaged_name(file);
        // A file system without hard links gets a copy of the bytes instead.
        if (!link_durably(file, *kept)) {
            TRY(write_byte_copy(file, *kept));
        }
    }
    const fs::path wal = with_suffix(file, "-wal");
    const fs::path kept_wal = with_suffix(*kept, "-wal");
    if (file_exists(wal) && !file_exists(kept_wal) && !link_durably(wal, kept_wal)) {
        TRY(write_byte_copy(wal, kept_wal));
    }
    restrict_to_owner(*kept);
    restrict_to_owner(kept_wal);
    return *kept;
}

Result<fs::path> copy_aside(const fs::path& file) {
    const fs::path kept = unused_damaged_name(file);
    TRY(write_byte_copy(file, kept));
    const fs::path wal = with_suffix(file, "-wal");
    if (file_exists(wal)) {
        if (auto copied = write_byte_copy(wal, with_suffix(kept, "-wal")); !copied) {
            remove_quietly(kept);
            return copied.error();
        }
    }
    return kept;
}

Result<fs::path> move_aside(const fs::path& file) {
    const fs::path kept = unused_damaged_name(file);
    TRY(rename_durably(file, kept));
    restrict_to_owner(kept);
    return kept;
}

Result<bool> move_aside_if_damaged(const fs::path& file) {
    if (!file_exists(file)) {
        return false;
    }
    const auto damage = find_damage(file);
    if (!damage || !*damage) {
        return false;
    }
    const fs::path kept = TRY(move_aside(file));
    prune_damaged_copies(file, kept);
    write_diagnostic("[db] " + file.filename().string() + " is damaged (" + **damage + "), kept as " + kept.string());
    return true;
}

void prune_damaged_copies(const fs::path& file, const fs::path& newest) {
    auto copies = damaged_copies(file);
    // A name freed by an earlier pruning within the same second sorts as the oldest.
    if (const auto it = std::find(copies.begin(), copies.end(), newest); it != copies.end()) {
        std::rotate(copies.begin(), it, it + 1);
    }
    std::optional<Connection> working;
    if (copies.size() > kDamagedCopiesKept) {
        if (auto opened = Connection::open_read_only((file.parent_path() / WorkingFiles::kWorkingName).string())) {
            working = std::move(*opened);
        }
    }
    std::optional<StatementTimeBound> bound;
    if (working) {
        bound.emplace(*working, StatementTimeBound::kAtStart);
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (i >= kDamagedCopiesKept && !may_hold_missing_rows(copies[i], working ? &*working : nullptr)) {
            remove_quietly(with_suffix(copies[i], "-wal"));
            remove_quietly(copies[i]);
        }
        // A reader of the copy (this one too) leaves its index of the log behind; SQLite makes it anew.
        remove_quietly(with_suffix(copies[i], "-shm"));
    }
}

}  // namespace lectaria
