/*
 * Writes a batch of verses as numbered lines for the engine and reads its answer back in the same
 * form. The bracketed verse number is the only link between the two directions: it leads from an
 * answered line to the batch verse, whose id then keys the result.
 */
#include "ai/translation_lines.h"

#include <algorithm>
#include <optional>

#include "commands/decimal_text.h"
#include "platform/unicode_text.h"

namespace lectaria {

std::string format_translation_lines(const std::vector<BatchVerse>& batch) {
    std::string lines;
    for (const auto& verse : batch) {
        // Each entry starts with "[", so the text is non-empty after the first verse, even one
        // without words.
        if (!lines.empty()) {
            lines += '\n';
        }
        lines += "[" + std::to_string(verse.verse_number) + "] " + verse.text;
    }
    return lines;
}

namespace {

struct NumberedLine {
    std::int64_t number;
    std::string_view text;
};

// A carriage return before the line feed is white space, so trimming drops it.
std::optional<NumberedLine> read_numbered_line(std::string_view line) {
    line = trim_white_space(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const auto close = line.find(']', 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // For "[12] text" the bracket closes at 3, so the two characters from 1 on, "12", are the
    // number.
    const auto number = parse_signed_decimal(trim_white_space(line.substr(1, close - 1)));
    if (!number) {
        return std::nullopt;
    }
    return NumberedLine{*number, trim_white_space(line.substr(close + 1))};
}

}  // namespace

std::map<std::int64_t, std::string> parse_translation_lines(std::string_view answer,
                                                            const std::vector<BatchVerse>& batch) {
    std::map<std::int64_t, std::string> translations;
    while (!answer.empty()) {
        const auto end = answer.find('\n');
        const auto numbered = read_numbered_line(answer.substr(0, end));
        // The last line may lack a line feed; the rest then becomes empty, which ends the loop.
        answer = end == std::string_view::npos ? std::string_view() : answer.substr(end + 1);
        if (!numbered) {
            continue;
        }
        const auto verse = std::find_if(batch.begin(), batch.end(), [&](const BatchVerse& candidate) {
            return candidate.verse_number == numbered->number;
        });
        if (verse != batch.end()) {
            // A line with nothing after its bracket stores an empty translation, so the verse
            // counts as answered.
            translations[verse->id] = std::string(numbered->text);
        }
    }
    return translations;
}

}  // namespace lectaria
