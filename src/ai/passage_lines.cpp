/*
 * Turns rows of the passage queries into the text lines that prompts are built from, one line per
 * row in row order.
 */
#include "ai/passage_lines.h"

namespace lectaria {

std::string format_passage_line(const nlohmann::json& row) {
    const auto& reference = row.at("reference");
    return (reference.is_string() ? reference.get<std::string>() : std::string()) + ": " +
           row.at("text").get<std::string>();
}

std::vector<std::string> passage_lines(const nlohmann::json& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const auto& row : rows) {
        lines.push_back(format_passage_line(row));
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const auto& line : lines) {
        // Comparing addresses, not texts, keeps the separator right when a line is empty or equals
        // the first one.
        if (&line != &lines.front()) {
            joined += '\n';
        }
        joined += line;
    }
    return joined;
}

}  // namespace lectaria
