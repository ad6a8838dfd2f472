/*
 * Reads a signed decimal by taking off the sign, parsing an unsigned magnitude and checking it
 * against the range of the signed type.
 */
#include "commands/decimal_text.h"

#include <charconv>
#include <limits>

namespace lectaria {

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        // One sign at most is removed, so "+-5" still fails in from_chars.
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further: 9223372036854775808 is accepted after "-" and
    // refused otherwise.
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // Negating in unsigned arithmetic keeps the minimum value representable.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace lectaria
