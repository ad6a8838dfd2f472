/*
 * Judges settings before they are stored: a key must be in a fixed list, and a value must pass a
 * size limit and, for some keys, a content rule. Values are never changed here. Each check answers
 * an empty Status or an error with its message.
 */
#include "commands/setting_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "commands/decimal_text.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

constexpr std::array<std::string_view, 6> kSettingKeys = {"theme",   "fontSize", "language",
                                                          "ttsRate", "ttsVoice", "journeyData"};

constexpr std::size_t kMaxValueBytes = 4'096;
constexpr std::size_t kMaxJourneyBytes = 262'144;
constexpr std::size_t kMaxVoiceBytes = 100;

// Both bounds are allowed values. The two messages tell text that is no 32-bit number from a
// number outside the bounds.
struct IntegerRule {
    std::int32_t low;
    std::int32_t high;
    const char* unparsable;
    const char* out_of_range;
};

// With the font size rule, "12pt" is unparsable, "9" is out of range, and "10" and "48" pass.
Status check_integer(std::string_view value, const IntegerRule& rule) {
    const auto number = parse_decimal_i32(value);
    if (!number) {
        return make_error(rule.unparsable);
    }
    if (*number < rule.low || *number > rule.high) {
        return make_error(rule.out_of_range);
    }
    return {};
}

bool is_voice_mark(char32_t code_point) {
    return code_point == U' ' || code_point == U'(' || code_point == U')' || code_point == U'-' || code_point == U'.' ||
           code_point == U'_';
}

}  // namespace

Status check_setting_key(std::string_view key) {
    if (std::find(kSettingKeys.begin(), kSettingKeys.end(), key) == kSettingKeys.end()) {
        return make_error("Invalid setting key: " + std::string(key));
    }
    return {};
}

Status check_setting_value(std::string_view key, std::string_view value) {
    // Sizes count bytes, and this test comes first, so an oversized number gets the size message
    // rather than a parse message.
    const std::size_t largest = key == "journeyData" ? kMaxJourneyBytes : kMaxValueBytes;
    if (value.size() > largest) {
        return make_error("Value too large for setting '" + std::string(key) + "'");
    }
    if (key == "ttsRate") {
        return check_integer(value, {50, 500, "Invalid TTS rate", "TTS rate must be between 50 and 500"});
    }
    if (key == "fontSize") {
        return check_integer(value, {10, 48, "Invalid font size", "Font size must be between 10 and 48"});
    }
    // This limit is in bytes too, while the name test goes by code points. An empty name passes
    // both.
    if (key == "ttsVoice" && (value.size() > kMaxVoiceBytes || !is_valid_voice_name(value))) {
        return make_error("Invalid voice name");
    }
    // A theme, language or journeyData value gets here with only its size checked.
    return {};
}

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) {
    const auto value = parse_signed_decimal(text);
    // A value such as 2147483648 is refused here, before the cast could change it.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

bool is_valid_voice_name(std::string_view text) {
    return every_code_point(
        text, [](char32_t code_point) { return is_letter_or_digit(code_point) || is_voice_mark(code_point); });
}

}  // namespace lectaria
