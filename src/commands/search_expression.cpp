/*
 * Turns typed text into a full-text expression: cut to the limit, split, clean each word, quote it
 * and join. Cleaning also drops double quotes, so a word cannot end its own quoted string early.
 */
#include "commands/search_expression.h"

#include "platform/unicode_text.h"

namespace lectaria {

namespace {

constexpr std::size_t kMaxQueryCodePoints = 500;

bool is_kept_mark(char32_t c) { return c == U'&' || c == U'\'' || c == U'-'; }

bool has_letter_or_digit(std::string_view word) {
    // True unless every code point fails the test, so an empty word gives false.
    return !every_code_point(word, [](char32_t c) { return !is_letter_or_digit(c); });
}

}  // namespace

std::string clean_search_word(std::string_view word) {
    std::string cleaned;
    std::size_t offset = 0;
    while (offset < word.size()) {
        const std::size_t start = offset;
        // Moves offset past the code point, so start and offset bound its bytes.
        const char32_t c = next_code_point(word, offset);
        if (is_letter_or_digit(c) || is_kept_mark(c)) {
            cleaned.append(word.substr(start, offset - start));
        }
    }
    return cleaned;
}

// For example, don't "stop"* & go becomes "don't" AND "stop" AND "go".
std::string build_fts_query(std::string_view text) {
    std::string expression;
    for (const std::string_view word : split_white_space(first_code_points(text, kMaxQueryCodePoints))) {
        const std::string cleaned = clean_search_word(word);
        // A word of marks only ("&", "-") would become a phrase without tokens,
        // which makes the whole AND expression match nothing.
        if (!has_letter_or_digit(cleaned)) {
            continue;
        }
        if (!expression.empty()) {
            expression += " AND ";
        }
        expression += '"';
        expression += cleaned;
        expression += '"';
    }
    return expression.empty() ? std::string("\"\"") : expression;
}

}  // namespace lectaria
