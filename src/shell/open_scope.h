#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lectaria::shell {

inline constexpr std::size_t kLongestOpenedAddress = 2048;

// Why "plugin:shell|open" refuses a request, or nothing when the address may go
// to the default browser: only http and https addresses (the open scope
// "^https?://", case-sensitive) of at most 2,048 characters without spaces or
// control characters, and never with a program named by the page.
std::optional<std::string> open_refusal(std::string_view address, bool names_program);

}  // namespace lectaria::shell
