#pragma once

#include <string_view>

namespace lectaria {

// Writes one diagnostic line, with its line break, to the standard error stream.
void write_diagnostic(std::string_view line);

}  // namespace lectaria
