#include "shell/open_scope.h"

#include <algorithm>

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
    // A space or a control character is no part of a web address; a browser's
    // command line could read what follows one as something else.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        return "Not allowed to open an address with spaces or control characters";
    }
    return std::nullopt;
}

}  // namespace lectaria::shell
