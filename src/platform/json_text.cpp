#include "platform/json_text.h"

#include "platform/byte_scan.h"

namespace lectaria {

namespace {

// The escape of a byte that find_json_escape stopped at.
const char* escape_for(unsigned char byte) {
    static constexpr const char* kControl[0x20] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
    };
    if (byte < 0x20) {
        return kControl[byte];
    }
    return byte == '"' ? "\\\"" : "\\\\";
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, std::size_t plain_prefix) {
    out += '"';
    std::size_t plain_from = 0;
    for (std::size_t at = find_json_escape(text, plain_prefix); at < text.size(); at = find_json_escape(text, at + 1)) {
        out.append(text, plain_from, at - plain_from);
        out += escape_for(static_cast<unsigned char>(text[at]));
        plain_from = at + 1;
    }
    out.append(text, plain_from, text.size() - plain_from);
    out += '"';
}

}  // namespace lectaria
