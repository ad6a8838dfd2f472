#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace lectaria {

// How deeply a JSON text read by the program may nest. The deepest value the
// page or an outside program has reason to send is a few levels down; a limit
// keeps a hostile one from exhausting the stack in any walk of the value.
inline constexpr std::size_t kMaxJsonDepth = 128;

// The offset of the first bracket that opens a container deeper than
// `max_depth`, or nothing. Strings and their escapes are stepped over; the text
// need not be valid JSON. Runs in constant stack space.
std::optional<std::size_t> find_excess_nesting(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// Reads what an outside program printed as exactly one JSON value, white space
// around it allowed. A byte-order mark before it and nesting beyond
// kMaxJsonDepth fail like any other fault, before any value is built. The
// error is the reader's reason followed by the line and column of the fault.
Result<nlohmann::json> parse_json_reply(std::string_view text);

}  // namespace lectaria
