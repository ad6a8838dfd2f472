/*
 * Runs SQL with bound values and turns the rows into JSON objects. The query functions get their
 * statement from prepare_bound and their rows from map_row, which reads by position, so a column
 * list must follow the order of the SELECT. They differ in how they treat an empty result and a
 * row or step that fails.
 */
#include "db/row_queries.h"

namespace lectaria {

namespace {

Result<Json> read_column(const Statement& statement, int index, ColumnKind kind) {
    auto to_json = [](auto&& read) -> Result<Json> {
        auto value = TRY(std::move(read));
        // Only the optional readers give something with has_value; their NULL becomes a JSON null,
        // so the key is still in the row. Plain numbers and strings take the other branch.
        if constexpr (requires { value.has_value(); }) {
            return value.has_value() ? Json(std::move(*value)) : Json(nullptr);
        } else {
            return Json(std::move(value));
        }
    };
    switch (kind) {
        case ColumnKind::Integer: return to_json(statement.read_integer(index));
        case ColumnKind::Text: return to_json(statement.read_text(index));
        case ColumnKind::OptionalInteger: return to_json(statement.read_optional_integer(index));
        case ColumnKind::OptionalText: return to_json(statement.read_optional_text(index));
    }
    // Reached only by a value outside the enum.
    return make_error("unknown column kind");
}

}  // namespace

Result<Statement> prepare_bound(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    auto statement = TRY(connection.prepare_cached(sql));
    TRY(statement.bind(params));
    return statement;
}

Result<Json> map_row(const Statement& statement, std::initializer_list<Column> columns) {
    Json row = Json::object();
    int index = 0;
    for (const auto& column : columns) {
        // The first listed column reads position 0, the next 1, and so on. Of two columns with the
        // same key the later value stays.
        row[column.key] = TRY(read_column(statement, index++, column.kind));
    }
    return row;
}

Result<Json> query_list(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                        std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    Json rows = Json::array();
    for (;;) {
        // A failing step returns its error here, and the rows gathered so far are lost.
        if (!TRY(statement.step())) {
            return rows;
        }
        rows.push_back(TRY(map_row(statement, columns)));
    }
}

Result<Json> query_readable_rows(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    Json rows = Json::array();
    for (;;) {
        auto has_row = statement.step();
        // A failed step and the end of the rows are treated alike.
        if (!has_row || !*has_row) {
            return rows;
        }
        // The loop goes on after a row that does not map, since the next step moves past it.
        if (auto row = map_row(statement, columns)) {
            rows.push_back(std::move(*row));
        }
    }
}

Result<std::optional<Json>> first_row(Statement& statement, std::initializer_list<Column> columns) {
    if (!TRY(statement.step())) {
        // Success with an empty optional means no row; a failure is told by the Result around it.
        return std::optional<Json>{};
    }
    return std::optional<Json>(TRY(map_row(statement, columns)));
}

Result<std::optional<Json>> query_optional(Connection& connection, std::string_view sql,
                                           const std::vector<SqlValue>& params, std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    return first_row(statement, columns);
}

Result<Json> query_single(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                          std::initializer_list<Column> columns) {
    auto row = TRY(query_optional(connection, sql, params, columns));
    // Failures have already returned above, so this is the absent row alone.
    if (!row) {
        return make_error(kNoRowsText);
    }
    return std::move(*row);
}

Result<WriteOutcome> execute_write(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    const std::int64_t changes = TRY(statement.run());
    // SQLite keeps the last row id per connection, not per statement. After an UPDATE, or an
    // insert that was ignored, it is still that of an earlier insert, so row_id counts only when
    // this statement added a row.
    return WriteOutcome{changes, connection.last_insert_rowid()};
}

}  // namespace lectaria
