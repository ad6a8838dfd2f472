#include "shell/open_scope.h"

namespace lectaria::shell {

std::optional<std::string> open_refusal(std::string_view address, bool names_program) {
    if (names_program) {
        return "Opening with a named program is not allowed";
    }
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
        return "Not allowed to open " + std::string(address) + ": only http:// and https:// addresses are opened";
    }
    return std::nullopt;
}

}  // namespace lectaria::shell
