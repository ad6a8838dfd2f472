#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/row_text.h"

namespace lectaria {

// "SELECT <the seven verse-object columns> FROM <source> <joins to the verse's
// chapter c, book b and volume vol> <tail>"; `source` names the verse table v.
std::string verse_record_statement(std::string_view source, std::string_view tail);

// Rows of such a statement as verse objects written straight into the answer's
// JSON text: every row, or the first one.
Result<JsonText> query_verse_records(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params);
Result<JsonText> query_verse_record(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params);

}  // namespace lectaria
