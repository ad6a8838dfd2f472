/*
 * Classifies, splits, measures and checks UTF-8 text with ICU. Trimming, splitting, counting and
 * cutting step through next_code_point, which reads malformed input as U+FFFD and so never fails.
 * Checking and lossy decoding share a second walk that also tells valid sequences from malformed
 * ones. The views returned point into the caller's text, which must outlive them.
 */
#include "platform/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/byte_scan.h"

namespace lectaria {

bool is_white_space(char32_t code_point) {
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE) != 0;
}

bool is_letter_or_digit(char32_t code_point) {
    const auto c = static_cast<UChar32>(code_point);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0) {
        return true;
    }
    // Digits are not Alphabetic, so the categories add them: "5" is a decimal digit and "²" an
    // other number.
    const auto category = u_charType(c);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_space_or_control(char32_t code_point) {
    const auto c = static_cast<UChar32>(code_point);
    const auto category = u_charType(c);
    // The categories catch what White_Space leaves out, such as the zero-width space U+200B, a
    // format character.
    return is_white_space(code_point) || category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
           category == U_PARAGRAPH_SEPARATOR || category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

char32_t next_code_point(std::string_view text, std::size_t& offset) {
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // ICU's macros index with int32_t, so the text must stay below 2 GiB. The offset must be less
    // than the text's size, as a byte is read before any check.
    auto i = static_cast<int32_t>(offset);
    U8_NEXT_OR_FFFD(bytes, i, static_cast<int32_t>(text.size()), c);
    offset = static_cast<std::size_t>(i);
    return static_cast<char32_t>(c);
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!is_white_space(next_code_point(text, next))) {
            break;
        }
        start = next;
    }
    // The end moves only past code points that are not white space, so inner spaces stay and
    // trailing ones drop off. For " a b " the start is 1 and the end goes from 2 to 4, giving "a
    // b"; for text of spaces alone both equal the size and the result is empty.
    std::size_t end = start;
    std::size_t offset = start;
    while (offset < text.size()) {
        if (!is_white_space(next_code_point(text, offset))) {
            end = offset;
        }
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t offset = 0;
    std::size_t word_start = 0;
    bool in_word = false;
    while (offset < text.size()) {
        // Decoding moves the offset past the code point, so its start is kept: a word ends before
        // the space that follows it. A run of spaces yields no empty words, because only the first
        // one finds a word open.
        const std::size_t here = offset;
        const bool space = is_white_space(next_code_point(text, offset));
        if (space && in_word) {
            words.push_back(text.substr(word_start, here - word_start));
            in_word = false;
        } else if (!space && !in_word) {
            word_start = here;
            in_word = true;
        }
    }
    // A word that reaches the end of the text has no space after it to close it.
    if (in_word) {
        words.push_back(text.substr(word_start));
    }
    return words;
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        next_code_point(text, offset);
        ++count;
    }
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t limit) {
    std::size_t offset = 0;
    for (std::size_t n = 0; n < limit && offset < text.size(); ++n) {
        next_code_point(text, offset);
    }
    return text.substr(0, offset);
}

std::string quoted_excerpt(std::string_view text) {
    const std::string_view start = first_code_points(text, kMaxQuotedCodePoints);
    // Equal sizes mean nothing was cut: 300 code points come back whole, 301 as the first 300 and
    // the ellipsis.
    return start.size() == text.size() ? std::string(text) : std::string(start) + "\u2026";
}

namespace {

// Walks the bytes sequence by sequence; `visit(start, end, valid)` returns false to stop.
template <typename Visit>
void for_each_sequence(std::string_view bytes, std::size_t from, Visit visit) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    auto offset = static_cast<int32_t>(from);
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c = 0;
        // A malformed sequence gives a negative code point, yet the offset still moves by at least
        // one byte, so the loop ends.
        U8_NEXT(data, offset, length, c);
        if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(offset), c >= 0)) {
            return;
        }
    }
}

}  // namespace

std::string utf8_error(std::string_view bytes, std::size_t from) {
    // Most stored text is plain ASCII: skip the per-sequence walk for it.
    if (is_ascii(bytes.substr(from))) {
        return {};
    }
    std::string reason;
    for_each_sequence(bytes, from, [&](std::size_t start, std::size_t end, bool valid) {
        if (valid) {
            return true;
        }
        const auto lead = static_cast<uint8_t>(bytes[start]);
        // A byte that cannot lead a sequence counts no trail bytes, so its declared length is 1
        // and it is reported as invalid, not incomplete.
        const auto declared = static_cast<std::size_t>(U8_COUNT_TRAIL_BYTES(lead)) + 1;
        // Incomplete means that the bytes ran out inside a sequence. In "a\xE2\x82" the lead at
        // index 1 declares 3 bytes, 2 remain and the walk reached the end: incomplete. In
        // "\xE2\x82a" the walk stops at 2, before the end: invalid, 2 bytes from index 0.
        if (end >= bytes.size() && declared > bytes.size() - start) {
            reason = "incomplete utf-8 byte sequence from index " + std::to_string(start);
        } else {
            reason = "invalid utf-8 sequence of " + std::to_string(end - start) + " bytes from index " +
                     std::to_string(start);
        }
        // Only the first malformed sequence is reported.
        return false;
    });
    return reason;
}

bool is_valid_utf8(std::string_view bytes) { return utf8_error(bytes).empty(); }

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for_each_sequence(bytes, 0, [&](std::size_t start, std::size_t end, bool valid) {
        if (valid) {
            out.append(bytes.substr(start, end - start));
        } else {
            // One replacement stands for the whole malformed sequence, so "\xE2\x82a" becomes
            // U+FFFD and "a". It takes three bytes, so the result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
        }
        return true;
    });
    return out;
}

}  // namespace lectaria
