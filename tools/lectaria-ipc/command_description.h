#pragma once

#include <nlohmann/json.hpp>

namespace lectaria {

// The command table as JSON, for checking the page's command wrappers against it:
// {"commands": [{"name", "args": [{"key", "kind"}...], "injected": [...]}]}, the
// page's argument keys in declared order, and the program's own states apart.
nlohmann::ordered_json describe_command_table();

}  // namespace lectaria
