/*
 * Writes a text as a JSON string by copying runs of plain bytes whole with escapes between them:
 * append_json_string makes room for the worst case, lets write_json_string fill it through a raw
 * pointer, then cuts the string back to the end it returns.
 */
#include "platform/json_text.h"

#include <cstring>

#include "platform/byte_scan.h"
#include "platform/invariant.h"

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

char* write_json_string(char* at, std::string_view text, std::size_t plain_prefix) {
    LECTARIA_ASSERT(plain_prefix <= text.size());
    const auto copy = [&at](const char* bytes, std::size_t count) {
        std::memcpy(at, bytes, count);
        at += count;
    };
    *at++ = '"';
    std::size_t plain_from = 0;
    // The search skips the known plain prefix but the copy does not, as plain_from starts at 0.
    // For a"b the loop writes a and the escaped quote, and the copy after it adds b.
    for (std::size_t escape = find_json_escape(text, plain_prefix); escape < text.size();
         escape = find_json_escape(text, escape + 1)) {
        copy(text.data() + plain_from, escape - plain_from);
        const std::string_view written = escape_for(static_cast<unsigned char>(text[escape]));
        copy(written.data(), written.size());
        plain_from = escape + 1;
    }
    copy(text.data() + plain_from, text.size() - plain_from);
    *at++ = '"';
    return at;
}

void append_json_string(std::string& out, std::string_view text, std::size_t plain_prefix) {
    const std::size_t start = out.size();
    const std::size_t bound = json_string_bound(text, plain_prefix);
    // This may move the buffer, so the write pointer is taken only afterwards. For a"b with no
    // prefix the bound is 2 + 0 + 18 = 20 bytes, of which 6 are kept.
    out.resize(start + bound);
    const char* end = write_json_string(out.data() + start, text, plain_prefix);
    LECTARIA_ASSERT(end <= out.data() + start + bound);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace lectaria
