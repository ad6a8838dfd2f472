#include "db/row_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <numeric>
#include <string>

#include "platform/invariant.h"

namespace lectaria {

namespace {

// One column of the current row; texts point into the statement's row.
struct Cell {
    enum class Kind : unsigned char { Null, Integer, Text } kind = Kind::Null;
    std::int64_t integer = 0;
    std::string_view text;
    std::size_t json_plain_prefix = 0;
};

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
            key_bytes_ += prefix.size();
            key_prefixes_.push_back(std::move(prefix));
        }
    }

    // Reads the row's cells in select order, then writes the row into room made
    // once for the most bytes it can take.
    Status append_row(const Statement& statement, std::string& out) {
        std::size_t bound = key_bytes_ + (order_.empty() ? 2 : 1);
        int index = 0;
        for (const auto& column : columns_) {
            Cell& cell = cells_[static_cast<std::size_t>(index)];
            TRY(read_cell(statement, index, column.kind, cell));
            bound += cell_bound(cell);
            ++index;
        }
        const std::size_t start = out.size();
        out.resize(start + bound);
        char* at = out.data() + start;
        for (std::size_t position = 0; position < order_.size(); ++position) {
            const std::string& prefix = key_prefixes_[position];
            at = std::copy(prefix.begin(), prefix.end(), at);
            at = write_cell(cells_[order_[position]], at);
        }
        if (order_.empty()) {
            *at++ = '{';
        }
        *at++ = '}';
        LECTARIA_ASSERT(at <= out.data() + start + bound);
        out.resize(static_cast<std::size_t>(at - out.data()));
        return {};
    }

private:
    static Status read_cell(const Statement& statement, int index, ColumnKind kind, Cell& cell) {
        const bool optional = kind == ColumnKind::OptionalInteger || kind == ColumnKind::OptionalText;
        if (optional && statement.column_is_null(index)) {
            cell.kind = Cell::Kind::Null;
        } else if (kind == ColumnKind::Integer || kind == ColumnKind::OptionalInteger) {
            cell.kind = Cell::Kind::Integer;
            cell.integer = TRY(statement.read_integer(index));
        } else {
            cell.kind = Cell::Kind::Text;
            const auto checked = TRY(statement.read_checked_text(index));
            cell.text = checked.bytes;
            cell.json_plain_prefix = checked.json_plain_prefix;
        }
        return {};
    }

    // The longest 64-bit integer, "-9223372036854775808", and "null".
    static constexpr std::size_t kIntegerBound = 20;
    static constexpr std::string_view kNull = "null";

    static std::size_t cell_bound(const Cell& cell) {
        switch (cell.kind) {
            case Cell::Kind::Text: return json_string_bound(cell.text, cell.json_plain_prefix);
            case Cell::Kind::Integer: return kIntegerBound;
            case Cell::Kind::Null: return kNull.size();
        }
        return 0;
    }

    static char* write_cell(const Cell& cell, char* at) {
        switch (cell.kind) {
            case Cell::Kind::Text: return write_json_string(at, cell.text, cell.json_plain_prefix);
            case Cell::Kind::Integer: return std::to_chars(at, at + kIntegerBound, cell.integer).ptr;
            case Cell::Kind::Null: return std::copy(kNull.begin(), kNull.end(), at);
        }
        return at;
    }

    std::initializer_list<Column> columns_;
    std::vector<std::size_t> order_;
    std::vector<std::string> key_prefixes_;
    std::size_t key_bytes_ = 0;
    std::vector<Cell> cells_;
};

// A chapter's answer is tens of kilobytes: starting there spares the string
// most of its regrowth copies.
constexpr std::size_t kListReserve = 64 * 1024;

}  // namespace

Result<JsonText> query_list_text(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params,
                                 std::initializer_list<Column> columns) {
    auto statement = TRY(prepare_bound(connection, sql, params));
    RowWriter writer(columns);
    JsonText rows;
    rows.text.reserve(kListReserve);
    rows.text += '[';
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
