#pragma once

#include <cstdint>
#include <optional>

namespace lectaria {

// The port an environment variable names, for the test builds that move a
// fixed port: an optional "+" then ASCII digits, from 1 to `highest`; nothing
// when the variable is unset or holds anything else.
std::optional<std::uint16_t> port_from_environment(const char* name, std::uint16_t highest = 65535);

}  // namespace lectaria
