/*
 * Parses an environment variable's text into a port with from_chars, checking the range before
 * narrowing to 16 bits.
 */
#include "platform/port_setting.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace lectaria {

std::optional<std::uint16_t> port_from_environment(const char* name, std::uint16_t highest) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string_view digits(text);
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    unsigned long port = 0;
    const char* end = digits.data() + digits.size();
    const auto read = std::from_chars(digits.data(), end, port);
    // An empty text or an overflow sets ec, and 80x stops short of the end; 70000 fits the wide
    // type and fails against highest.
    if (read.ec != std::errc() || read.ptr != end || port == 0 || port > highest) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace lectaria
