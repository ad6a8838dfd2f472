#include "db/row_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <string>
#include <variant>

namespace lectaria {

namespace {

using Cell = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

// Writes rows of one column list as JSON objects. The keys are written in byte
// order (the order of the key-sorted objects the page has always received);
// the columns are read in select order, so the first column that does not fit
// its kind is the one the failure names.
class RowWriter {
public:
    explicit RowWriter(std::initializer_list<Column> columns) : columns_(columns), cells_(columns.size()) {
        order_.resize(columns.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return std::string_view(columns_.begin()[a].key) < std::string_view(columns_.begin()[b].key);
        });
        for (std::size_t position = 0; position < order_.size(); ++position) {
            std::string prefix(position == 0 ? "{" : ",");
            append_json_string(prefix, columns_.begin()[order_[position]].key);
            prefix += ':';
            key_prefixes_.push_back(std::move(prefix));
        }
    }

    Status append_row(const Statement& statement, std::string& out) {
        int index = 0;
        for (const auto& column : columns_) {
            cells_[static_cast<std::size_t>(index)] = TRY(read_cell(statement, index, column.kind));
            ++index;
        }
        for (std::size_t position = 0; position < order_.size(); ++position) {
            out += key_prefixes_[position];
            append_cell(cells_[order_[position]], out);
        }
        out += order_.empty() ? "{}" : "}";
        return {};
    }

private:
    static Result<Cell> read_cell(const Statement& statement, int index, ColumnKind kind) {
        const bool optional = kind == ColumnKind::OptionalInteger || kind == ColumnKind::OptionalText;
        if (optional && statement.column_is_null(index)) {
            return Cell(nullptr);
        }
        if (kind == ColumnKind::Integer || kind == ColumnKind::OptionalInteger) {
            return Cell(TRY(statement.read_integer(index)));
        }
        return Cell(TRY(statement.read_text_view(index)));
    }

    static void append_cell(const Cell& cell, std::string& out) {
        if (const auto* text = std::get_if<std::string_view>(&cell)) {
            append_json_string(out, *text);
        } else if (const auto* integer = std::get_if<std::int64_t>(&cell)) {
            char digits[24];
            const auto written = std::to_chars(std::begin(digits), std::end(digits), *integer);
            out.append(digits, written.ptr);
        } else {
            out += "null";
        }
    }

    std::initializer_list<Column> columns_;
    std::vector<std::size_t> order_;
    std::vector<std::string> key_prefixes_;
    std::vector<Cell> cells_;
};

}  // namespace

Result<JsonText> query_list_text(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    RowWriter writer(columns);
    JsonText rows{"["};
    for (bool first = true; TRY(statement.step()); first = false) {
        if (!first) {
            rows.text += ',';
        }
        TRY(writer.append_row(statement, rows.text));
    }
    rows.text += ']';
    return rows;
}

Result<JsonText> query_single_text(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                   std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    if (!TRY(statement.step())) {
        return make_error(kNoRowsText);
    }
    RowWriter writer(columns);
    JsonText row;
    TRY(writer.append_row(statement, row.text));
    return row;
}

}  // namespace lectaria
