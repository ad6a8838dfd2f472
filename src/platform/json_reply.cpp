#include "platform/json_reply.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/byte_scan.h"
#include "platform/json_builder.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Outside strings only quotes and brackets matter; inside one, its closing
// quote and the backslash that may escape it.
std::size_t next_structural(std::string_view text, std::size_t from) {
    return byte_scan::find_first(
        text, from,
        [](byte_scan::Block block) {
            return (block == '"') | (block == '[') | (block == ']') | (block == '{') | (block == '}');
        },
        [](unsigned char byte) { return byte == '"' || byte == '[' || byte == ']' || byte == '{' || byte == '}'; });
}

std::size_t next_in_string(std::string_view text, std::size_t from) {
    return byte_scan::find_first(
        text, from, [](byte_scan::Block block) { return (block == '"') | (block == '\\'); },
        [](unsigned char byte) { return byte == '"' || byte == '\\'; });
}

// The reader's own way of naming where a fault lies: lines counted from 1 at
// each line feed, the column being the count of bytes read on that line.
std::string fault_at(std::string_view text, std::size_t offset, std::string_view reason) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t newline = before.rfind('\n');
    const std::size_t column = newline == std::string_view::npos ? offset + 1 : offset - newline;
    return "parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           std::string(reason);
}

// nlohmann prefixes its reasons with "[json.exception.parse_error.101] "; the
// rest names the fault with its line and column.
std::string reader_reason(const json::exception& error) {
    std::string_view text = error.what();
    if (const auto end = text.find("] "); !text.empty() && text.front() == '[' && end != std::string_view::npos) {
        text.remove_prefix(end + 2);
    }
    return std::string(text);
}

// Builds the value as nlohmann's own reader does, but keeps a fault as text
// instead of throwing. Besides syntax faults the reader also refuses a number
// no double can hold ("1e400"); that reason is the program's own, with where
// the number ends. A fault quotes what was last read, which in an unclosed
// string is the rest of the reply: the text keeps only its start.
class ReplyReader : public JsonBuilder {
public:
    explicit ReplyReader(std::string_view text) : JsonBuilder(kMaxJsonDepth), text_(text) {}

    bool parse_error(std::size_t position, const std::string&, const json::exception& error) {
        if (dynamic_cast<const json::parse_error*>(&error) != nullptr) {
            fault_ = quoted_excerpt(reader_reason(error));
        } else {
            fault_ = fault_at(text_, position > 0 ? position - 1 : 0, "number out of range");
        }
        return false;
    }

    const std::optional<std::string>& fault() const { return fault_; }

private:
    std::string_view text_;
    std::optional<std::string> fault_;
};

}  // namespace

std::optional<std::size_t> find_excess_nesting(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    for (std::size_t at = next_structural(text, 0); at < text.size(); at = next_structural(text, at + 1)) {
        switch (text[at]) {
            case '"':
                for (at = next_in_string(text, at + 1); at < text.size() && text[at] == '\\';) {
                    at = next_in_string(text, at + 2);
                }
                if (at >= text.size()) {
                    return std::nullopt;
                }
                break;
            case '[':
            case '{':
                if (++depth > max_depth) {
                    return at;
                }
                break;
            default: depth -= depth > 0 ? 1 : 0;
        }
    }
    return std::nullopt;
}

Result<json> parse_json_reply(std::string_view text) {
    // nlohmann would step over a byte-order mark; the program reads none.
    if (text.starts_with(kByteOrderMark)) {
        return make_error(fault_at(text, 0, "syntax error while parsing value - byte-order mark before the value"));
    }
    if (const auto deep = find_excess_nesting(text)) {
        return make_error(fault_at(
            text, *deep,
            "syntax error while parsing value - nested more than " + std::to_string(kMaxJsonDepth) + " levels deep"));
    }
    ReplyReader reader(text);
    if (!json::sax_parse(text, &reader) || reader.fault()) {
        return make_error(reader.fault().value_or("parse error: unreadable value"));
    }
    return std::move(reader.root);
}

}  // namespace lectaria
