/*
 * Carries the user's rows from an older database file into the one the connection has open.
 * restore_user_data attaches the older file as olddb, lets copy_tables go through kRestoredTables,
 * and then detaches it whatever the outcome. For each table the columns are read on both sides and
 * only the shared ones are copied, so the two schemas may differ. A copy that fails leaves the
 * other tables to go on, while a failure to read the columns ends the run.
 */
#include "db/user_data_restore.h"

#include <algorithm>

#include "db/row_queries.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace {

// Needs olddb attached. A query that fails answers false as well, so copy_tables then passes over
// the table without adding it to skipped.
bool old_copy_has_table(Connection& connection, const std::string& table) {
    auto count = query_single(connection, "SELECT COUNT(*) FROM olddb.sqlite_master WHERE type='table' AND name=?1",
                              {std::string_view(table)}, {{"count", ColumnKind::Integer}});
    return count && (*count)["count"].get<std::int64_t>() != 0;
}

std::string joined_quoted(const std::vector<std::string>& columns) {
    std::string list;
    for (const auto& column : columns) {
        if (!list.empty()) {
            list += ", ";
        }
        list += quote_identifier(column);
    }
    return list;
}

Status copy_tables(Connection& connection, std::vector<std::string>* skipped) {
    for (const std::string table : kRestoredTables) {
        if (!old_copy_has_table(connection, table)) {
            continue;
        }
        const auto main_columns = TRY(table_columns(connection, "main", table));
        const auto old_columns = TRY(table_columns(connection, "olddb", table));
        const auto shared = common_columns(main_columns, old_columns);
        // With no shared column the INSERT would have an empty column list, which is a syntax
        // error.
        if (shared.empty()) {
            continue;
        }
        // Names come only from the fixed table list and the fresh copy's own schema.
        const std::string list = joined_quoted(shared);
        const std::string quoted_table = quote_identifier(table);
        // Both sides use the same list, so values pair by name and not by position: main (id,
        // text) and old (text, id) give "id", "text" twice.
        const std::string copy = "INSERT OR IGNORE INTO main." + quoted_table + " (" + list + ") SELECT " + list +
                                 " FROM olddb." + quoted_table;
        if (auto copied = connection.execute_batch(copy); !copied) {
            write_diagnostic("[db] user-data restore skipped " + table + ": " + copied.error().text);
            if (skipped != nullptr) {
                skipped->push_back(table);
            }
        }
    }
    return {};
}

}  // namespace

std::string quote_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

Result<std::vector<std::string>> table_columns(Connection& connection, const std::string& schema,
                                               const std::string& table) {
    // A table the schema lacks gives no rows here, hence an empty list and no error.
    const auto rows =
        TRY(query_list(connection, "SELECT name FROM pragma_table_info(?1, ?2)",
                       {std::string_view(table), std::string_view(schema)}, {{"name", ColumnKind::Text}}));
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(row["name"].get<std::string>());
    }
    return names;
}

std::vector<std::string> common_columns(const std::vector<std::string>& main_columns,
                                        const std::vector<std::string>& old_columns) {
    std::vector<std::string> shared;
    for (const auto& column : main_columns) {
        if (std::find(old_columns.begin(), old_columns.end(), column) != old_columns.end()) {
            shared.push_back(column);
        }
    }
    return shared;
}

Status restore_user_data(Connection& connection, const std::string& old_copy_path, std::vector<std::string>* skipped) {
    // Bound as the bytes the file system gave: SQLite hands them to open() unchanged.
    const std::string path = plain_file_name(old_copy_path);
    TRY(execute_write(connection, "ATTACH DATABASE ?1 AS olddb", {std::string_view(path)}));
    // Held instead of passed to TRY, so that DETACH runs after a failure too; a later ATTACH as
    // olddb on this connection would otherwise fail.
    auto outcome = copy_tables(connection, skipped);
    (void)connection.execute_batch("DETACH DATABASE olddb");
    return outcome;
}

}  // namespace lectaria
