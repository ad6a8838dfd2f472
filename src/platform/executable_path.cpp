/*
 * Resolves the /proc/self/exe link; the error_code overload lets a failure become nullopt instead
 * of an exception.
 */
#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

namespace lectaria {

std::optional<std::string> executable_path() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path.string();
}

}  // namespace lectaria
