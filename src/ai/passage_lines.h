#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/row_queries.h"

namespace lectaria {

// The two columns every passage query selects, in this order.
inline constexpr std::initializer_list<Column> kPassageColumns{{"text", ColumnKind::Text},
                                                               {"reference", ColumnKind::OptionalText}};

// "<reference>: <text>"; a verse without reference gives ": <text>".
std::string format_passage_line(const nlohmann::json& row);

// The passage line of every row, in order.
std::vector<std::string> passage_lines(const nlohmann::json& rows);

// The lines joined with "\n".
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace lectaria
