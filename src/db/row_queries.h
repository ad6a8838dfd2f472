#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/connection.h"

namespace lectaria {

using Json = nlohmann::json;

// How a selected column is read; only the Optional kinds may be NULL.
enum class ColumnKind { Integer, Text, OptionalInteger, OptionalText };

struct Column {
    const char* key;
    ColumnKind kind;
};

// A statement from the connection's cache with the values bound.
Result<Statement> prepare_bound(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params);

// Read the current row's columns by position into a key-sorted object.
Result<Json> map_row(const Statement& statement, std::initializer_list<Column> columns);

// Every row, in order; the first row that fails to map fails the whole query.
Result<Json> query_list(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                        std::initializer_list<Column> columns);

// Every row that maps, in order, for lists that a bad row must not spoil: a row
// that fails to map is left out and a failing step ends the list with the rows
// read so far. Only a statement that does not prepare or bind fails.
Result<Json> query_readable_rows(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns);

// The first row only; no row fails with "Query returned no rows".
Result<Json> query_single(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                          std::initializer_list<Column> columns);

// Steps a bound statement once: its first row, or nothing when there is none.
Result<std::optional<Json>> first_row(Statement& statement, std::initializer_list<Column> columns);

// The first row, or nothing when there is none.
Result<std::optional<Json>> query_optional(Connection& connection, std::string_view sql,
                                           const std::vector<SqlValue>& params, std::initializer_list<Column> columns);

inline constexpr const char* kNoRowsText = "Query returned no rows";

struct WriteOutcome {
    std::int64_t changes = 0;
    std::int64_t row_id = 0;
};

Result<WriteOutcome> execute_write(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params);

}  // namespace lectaria
