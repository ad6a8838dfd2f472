#include "shell/open_scope.h"

#include "platform/unicode_text.h"

namespace lectaria::shell {

std::optional<std::string> open_refusal(std::string_view address, bool names_program) {
    if (names_program) {
        return "Opening with a named program is not allowed";
    }
    if (address.size() > kLongestOpenedAddress) {
        return "Not allowed to open an address of more than " + std::to_string(kLongestOpenedAddress) + " characters";
    }
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        return "Not allowed to open " + std::string(address) + ": only http:// and https:// addresses are opened";
    }
    // A space, separator, control or format character is no part of a web
    // address: a browser's command line could read what follows one as
    // something else, and an invisible one hides where the address leads.
    if (!every_code_point(address, [](char32_t c) { return !is_space_or_control(c); })) {
        return "Not allowed to open an address with spaces or control characters";
    }
    return std::nullopt;
}

}  // namespace lectaria::shell
