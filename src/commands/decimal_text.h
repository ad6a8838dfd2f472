#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lectaria {

// An optional "+" or "-", then ASCII digits only (no blanks); nothing when the
// text is anything else or the value does not fit 64 bits.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text);

}  // namespace lectaria
