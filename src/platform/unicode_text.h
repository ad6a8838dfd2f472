#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lectaria {

// Unicode text rules on UTF-8 strings. White space is the Unicode White_Space
// property; letters and digits are Alphabetic plus the Nd, Nl and No categories.
// Never the C locale's isspace/isalnum.

bool is_white_space(char32_t code_point);
bool is_letter_or_digit(char32_t code_point);
// White space, any separator (Zs, Zl, Zp), control (Cc) or format (Cf) character:
// what shows as nothing, or not as itself.
bool is_space_or_control(char32_t code_point);

std::string_view trim_white_space(std::string_view text);
std::vector<std::string_view> split_white_space(std::string_view text);

// Code points of valid UTF-8 text; malformed bytes count one each.
std::size_t count_code_points(std::string_view text);

// Reason text when the bytes are not valid UTF-8, empty when they are. The
// bytes before `from`, where a sequence starts, are known to be valid.
std::string utf8_error(std::string_view bytes, std::size_t from = 0);
bool is_valid_utf8(std::string_view bytes);

// Replaces every malformed sequence with U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Decodes the code point at offset, advancing it; malformed input yields U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& offset);

// Whether `test` holds for every code point of text (malformed bytes read as
// U+FFFD); true for "".
template <typename Test>
bool every_code_point(std::string_view text, Test test) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (!test(next_code_point(text, offset))) {
            return false;
        }
    }
    return true;
}

// The first `limit` code points of text.
std::string_view first_code_points(std::string_view text, std::size_t limit);

// How much of an outside program's text an error quotes, in code points: a
// reply of megabytes must not become an error text of megabytes.
inline constexpr std::size_t kMaxQuotedCodePoints = 300;
// The text as an error quotes it: whole up to the limit, else its start and "…".
std::string quoted_excerpt(std::string_view text);

}  // namespace lectaria
