/*
 * Reads databases row by row to tell whether one holds user rows that another lacks, whether
 * stored values have a kind that can be read, and whether expected names are tables. The checks
 * ask the schema for the kind of a name first, and the row readers pass over names that are not
 * tables. Comparing two databases runs a RowCursor on each in row-id order, so one row of each is
 * held at a time. Separately, copy_without_log makes a copy of a database file that SQLite reads
 * without its log.
 */
#include "db/user_row_reading.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "db/owned_statement.h"
#include "db/row_queries.h"
#include "db/study_value_kinds.h"
#include "db/user_data_restore.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// What the schema holds under the name (a table, a view, ...), or nothing.
Result<std::optional<std::string>> schema_kind(Connection& connection, std::string_view name) {
    const auto row = TRY(query_optional(connection, "SELECT type FROM main.sqlite_schema WHERE name = ?1", {name},
                                        {{"type", ColumnKind::Text}}));
    return row ? std::optional<std::string>((*row)["type"].get<std::string>()) : std::nullopt;
}

// A name the schema does not hold is no finding: only something present under another kind, such
// as a view, is reported. The order of names decides which one is returned.
Result<std::optional<std::string>> first_not_a_table(Connection& connection, std::span<const char* const> names) {
    for (const std::string name : names) {
        const auto kind = TRY(schema_kind(connection, name));
        if (kind && *kind != "table") {
            return std::optional<std::string>(name);
        }
    }
    return std::optional<std::string>();
}

// Calls `visit` with each row of each user table that is a table.
Status for_each_user_row(Connection& connection, const std::function<void(const std::string&, sqlite3_stmt*)>& visit) {
    for (const std::string table : kRestoredTables) {
        if (!TRY(is_table(connection, table))) {
            continue;
        }
        sqlite3_stmt* raw = nullptr;
        const std::string sql = "SELECT * FROM main." + quote_identifier(table);
        if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            // A failed prepare leaves raw null, and sqlite3_finalize does nothing with null.
            sqlite3_finalize(raw);
            return make_error(sqlite3_errmsg(connection.handle()));
        }
        const OwnedStatement statement(raw);
        for (;;) {
            const int step = sqlite3_step(statement.get());
            if (step == SQLITE_DONE) {
                break;
            }
            // Rows visited before a failing step stay visited, so a caller must not take what
            // `visit` gathered as complete when this returns an error.
            if (step != SQLITE_ROW) {
                return make_error(sqlite3_errmsg(connection.handle()));
            }
            visit(table, statement.get());
        }
    }
    return {};
}

// Writes the SQLite type code as a digit, then the bytes, then a separator. The digit keeps equal
// bytes of different types apart: the integer 42 gives "142", the text "42" gives "342", and NULL
// gives just "5". The type must be read first, because sqlite3_column_blob may convert the value
// and leave its type undefined; the byte count is asked for after the blob so that it matches it.
void append_value(std::string& text, sqlite3_stmt* statement, int column) {
    text += static_cast<char>('0' + sqlite3_column_type(statement, column));
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    // The pointer is null for NULL and for an empty blob; the count is then 0, and the empty
    // literal stands in for it.
    text.append(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    text += '\x1f';
}

// The rows of one statement, one at a time: the first column as the row id,
// the others as one text.
class RowCursor {
public:
    static Result<RowCursor> open(Connection& connection, const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return make_error(sqlite3_errmsg(connection.handle()));
        }
        return RowCursor(connection, raw);
    }

    // Moves to the next row, after which rowid() and values() describe it. On false they still
    // hold the row before. It must not be called again after false, since sqlite3_step would then
    // run the statement from the start.
    Result<bool> next() {
        const int step = sqlite3_step(statement_.get());
        if (step == SQLITE_DONE) {
            return false;
        }
        if (step != SQLITE_ROW) {
            return make_error(sqlite3_errmsg(connection_->handle()));
        }
        rowid_ = sqlite3_column_int64(statement_.get(), 0);
        values_.clear();
        for (int column = 1; column < sqlite3_column_count(statement_.get()); ++column) {
            append_value(values_, statement_.get(), column);
        }
        return true;
    }

    std::int64_t rowid() const { return rowid_; }
    const std::string& values() const { return values_; }

private:
    RowCursor(Connection& connection, sqlite3_stmt* statement) : connection_(&connection), statement_(statement) {}

    // Borrowed for its error messages, so the connection must outlive the cursor.
    Connection* connection_;
    OwnedStatement statement_;
    std::int64_t rowid_ = 0;
    std::string values_;
};

}  // namespace

Result<bool> holds_rows_missing_from(Connection& source, Connection& target, std::span<const char* const> tables) {
    for (const std::string table : tables) {
        if (!TRY(is_table(source, table))) {
            continue;
        }
        const auto columns = TRY(table_columns(source, "main", table));
        // A table the target lacks gets an empty column list, so the first source column already
        // answers true, even when the source table has no rows. The SELECT below therefore runs on
        // the target only when it has each column named.
        const auto in_target =
            TRY(is_table(target, table)) ? TRY(table_columns(target, "main", table)) : std::vector<std::string>();
        // The row id leads because RowCursor takes the first column as the key. A table made
        // WITHOUT ROWID fails at the prepare and returns an error.
        std::string list = "rowid";
        for (const auto& column : columns) {
            if (std::find(in_target.begin(), in_target.end(), column) == in_target.end()) {
                return true;
            }
            list += ", " + quote_identifier(column);
        }
        // The same text runs on both sides, so values line up in the source's column order.
        // Columns that only the target has are not compared.
        const std::string sql = "SELECT " + list + " FROM main." + quote_identifier(table) + " ORDER BY rowid";
        auto from = TRY(RowCursor::open(source, sql));
        auto to = TRY(RowCursor::open(target, sql));
        bool to_has = TRY(to.next());
        while (TRY(from.next())) {
            // Rows only the target has are stepped over. With source ids 1, 5 and target ids 1, 3,
            // 5, the target passes 3 and meets 5; with target ids 1, 6 it stops at 6, which shows
            // that 5 is missing. This relies on both statements being ordered by rowid.
            while (to_has && to.rowid() < from.rowid()) {
                to_has = TRY(to.next());
            }
            if (!to_has || to.rowid() != from.rowid() || to.values() != from.values()) {
                return true;
            }
        }
    }
    return false;
}

Result<bool> is_table(Connection& connection, std::string_view name) {
    // A name that is absent gives an empty optional, which compares unequal to "table", so the
    // answer is false and not an error.
    return TRY(schema_kind(connection, name)) == "table";
}

Result<std::optional<std::string>> user_table_not_a_table(Connection& connection) {
    return first_not_a_table(connection, kRestoredTables);
}

Result<std::optional<std::string>> table_with_wrong_kind(Connection& connection) {
    std::optional<std::string> found;
    TRY(for_each_user_row(connection, [&](const std::string& table, sqlite3_stmt* statement) {
        // Once a table is found, later rows are still stepped through but no longer checked, as
        // `visit` cannot stop the loop. A read error after the find is therefore returned in its
        // place.
        for (int column = 0; !found && column < sqlite3_column_count(statement); ++column) {
            if (!value_fits(table, sqlite3_column_name(statement, column), sqlite3_column_value(statement, column))) {
                found = table;
            }
        }
    }));
    return found;
}

Result<std::optional<std::string>> content_table_not_a_table(Connection& connection) {
    constexpr std::array<const char*, 4> kContentTables = {"verses", "chapters", "books", "volumes"};
    return first_not_a_table(connection, kContentTables);
}

Result<TemporaryFile> copy_without_log(const fs::path& file, const fs::path& folder) {
    auto copy = TRY(TemporaryFile::create(folder, file.filename().string()));
    TRY(copy_file_contents(file, copy.path()));
    // Bytes 18 and 19 of the header say 2 for a database in write-ahead-log mode;
    // 1 makes SQLite read the file as it stands and never look at a log.
    const int descriptor = ::open(copy.path().c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return system_error_text();
    }
    std::array<unsigned char, 2> mode{};
    const bool read = ::pread(descriptor, mode.data(), mode.size(), 18) == 2;
    const std::array<unsigned char, 2> rollback = {1, 1};
    // The order of the tests decides whether anything is written: pwrite runs only when both bytes
    // were read and both are 2. A file too short to hold them, or one in another mode, counts as
    // written and stays as copied.
    const bool written = !read || mode != std::array<unsigned char, 2>{2, 2} ||
                         ::pwrite(descriptor, rollback.data(), rollback.size(), 18) == 2;
    ::close(descriptor);
    if (!written) {
        return system_error_text();
    }
    return copy;
}

}  // namespace lectaria
