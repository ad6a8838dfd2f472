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

}  // namespace lectaria
