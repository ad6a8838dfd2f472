#pragma once

#include <string>
#include <string_view>

namespace lectaria {

// A JSON value already written as text, as the answer writer would write it
// (compact, UTF-8 as is), which the answer writer puts in verbatim.
struct JsonText {
    std::string text;
};

// Appends `text`, valid UTF-8, as a JSON string: quote, backslash and control
// characters escaped exactly as the answer writer escapes them (\b \t \n \f \r,
// other control characters as \u00XX in lower case), every other byte as is.
// The first `plain_prefix` bytes are known to need no escape.
void append_json_string(std::string& out, std::string_view text, std::size_t plain_prefix = 0);

// The most bytes write_json_string can write for `text`: every byte after the
// plain prefix could be a control character written as \u00XX.
inline std::size_t json_string_bound(std::string_view text, std::size_t plain_prefix) {
    return 2 + plain_prefix + 6 * (text.size() - plain_prefix);
}

// Writes the JSON string of append_json_string at `at`, which has room for
// json_string_bound bytes; answers the end of what it wrote.
char* write_json_string(char* at, std::string_view text, std::size_t plain_prefix);

}  // namespace lectaria
