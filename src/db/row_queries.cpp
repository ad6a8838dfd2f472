#include "db/row_queries.h"

namespace lectaria {

namespace {

Result<Json> read_column(const Statement& statement, int index, ColumnKind kind) {
    auto to_json = [](auto&& read) -> Result<Json> {
        if (!read) {
            return std::move(read).error();
        }
        if constexpr (requires { read->has_value(); }) {
            return read->has_value() ? Json(std::move(**read)) : Json(nullptr);
        } else {
            return Json(std::move(*read));
        }
    };
    switch (kind) {
        case ColumnKind::Integer: return to_json(statement.read_integer(index));
        case ColumnKind::Text: return to_json(statement.read_text(index));
        case ColumnKind::OptionalInteger: return to_json(statement.read_optional_integer(index));
        case ColumnKind::OptionalText: return to_json(statement.read_optional_text(index));
    }
    return make_error("unknown column kind");
}

Result<Statement> prepare_bound(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    auto statement = connection.prepare_cached(sql);
    if (!statement) {
        return statement;
    }
    if (auto bound = statement->bind(params); !bound) {
        return std::move(bound).error();
    }
    return statement;
}

}  // namespace

Result<Json> map_row(const Statement& statement, std::initializer_list<Column> columns) {
    Json row = Json::object();
    int index = 0;
    for (const auto& column : columns) {
        auto value = read_column(statement, index++, column.kind);
        if (!value) {
            return value;
        }
        row[column.key] = std::move(*value);
    }
    return row;
}

Result<Json> query_list(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                        std::initializer_list<Column> columns) {
    auto statement = prepare_bound(connection, sql, params);
    if (!statement) {
        return std::move(statement).error();
    }
    Json rows = Json::array();
    for (;;) {
        auto has_row = statement->step();
        if (!has_row) {
            return std::move(has_row).error();
        }
        if (!*has_row) {
            return rows;
        }
        auto row = map_row(*statement, columns);
        if (!row) {
            return row;
        }
        rows.push_back(std::move(*row));
    }
}

Result<Json> query_readable_rows(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    Json rows = Json::array();
    for (;;) {
        auto has_row = statement.step();
        if (!has_row || !*has_row) {
            return rows;
        }
        if (auto row = map_row(statement, columns)) {
            rows.push_back(std::move(*row));
        }
    }
}

Result<std::optional<Json>> first_row(Statement& statement, std::initializer_list<Column> columns) {
    auto has_row = statement.step();
    if (!has_row) {
        return std::move(has_row).error();
    }
    if (!*has_row) {
        return std::optional<Json>{};
    }
    auto row = map_row(statement, columns);
    if (!row) {
        return std::move(row).error();
    }
    return std::optional<Json>(std::move(*row));
}

Result<std::optional<Json>> query_optional(Connection& connection, std::string_view sql,
                                           const std::vector<SqlValue>& params,
                                           std::initializer_list<Column> columns) {
    auto statement = prepare_bound(connection, sql, params);
    if (!statement) {
        return std::move(statement).error();
    }
    return first_row(*statement, columns);
}

Result<Json> query_single(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                          std::initializer_list<Column> columns) {
    auto row = query_optional(connection, sql, params, columns);
    if (!row) {
        return std::move(row).error();
    }
    if (!row->has_value()) {
        return make_error(kNoRowsText);
    }
    return std::move(**row);
}

Result<WriteOutcome> execute_write(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    auto statement = prepare_bound(connection, sql, params);
    if (!statement) {
        return std::move(statement).error();
    }
    auto changes = statement->run();
    if (!changes) {
        return std::move(changes).error();
    }
    return WriteOutcome{*changes, connection.last_insert_rowid()};
}

}  // namespace lectaria
