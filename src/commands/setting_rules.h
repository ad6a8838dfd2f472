#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace lectaria {

// The six setting keys, byte for byte; any other fails with "Invalid setting key: <key>".
Status check_setting_key(std::string_view key);

// The size and content rules of a value for a known key, in their fixed order;
// the first that fails answers its message.
Status check_setting_value(std::string_view key, std::string_view value);

// An optional "+" or "-", then one or more ASCII digits and nothing else, within
// the 32-bit signed range.
std::optional<std::int32_t> parse_decimal_i32(std::string_view text);

// Every code point a Unicode letter or digit or one of " ()-._"; true for "".
bool is_valid_voice_name(std::string_view text);

}  // namespace lectaria
