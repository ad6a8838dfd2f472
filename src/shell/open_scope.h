#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lectaria::shell {

// Why "plugin:shell|open" refuses a request, or nothing when the address may go
// to the default browser: only http and https addresses (the open scope
// "^https?://", case-sensitive), and never with a program named by the page.
std::optional<std::string> open_refusal(std::string_view address, bool names_program);

}  // namespace lectaria::shell
