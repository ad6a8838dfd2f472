#pragma once

#include <optional>
#include <string>

namespace lectaria {

// The running program's own file, as the kernel names it; nothing where /proc
// is not mounted.
std::optional<std::string> executable_path();

}  // namespace lectaria
