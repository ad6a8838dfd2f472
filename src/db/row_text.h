#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "db/row_queries.h"
#include "platform/json_text.h"

namespace lectaria {

// query_list and query_single with their rows written straight into the JSON
// text that the page receives: the same objects (keys in byte order, the same
// values), the same failures (a column that does not fit its kind, checked in
// select order, fails the whole query), without building JSON values first.
Result<JsonText> query_list_text(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns);
Result<JsonText> query_single_text(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                   std::initializer_list<Column> columns);

}  // namespace lectaria
