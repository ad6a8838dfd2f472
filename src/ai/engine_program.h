#pragma once

#include <optional>
#include <string>

namespace lectaria {

// Where the engine program is: what "which ollama" names, when that exists,
// else the first of the fixed install places that exists. Never fails.
std::optional<std::string> find_ollama_program();

}  // namespace lectaria
