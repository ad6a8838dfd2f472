#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dispatch/command_registry.h"
#include "platform/json_reply.h"
#include "platform/result.h"

namespace lectaria {

// How deeply a request may nest: the limit on every JSON text the program
// reads. The deepest argument the page sends (a verse list) is four levels down.
inline constexpr std::size_t kMaxRequestDepth = kMaxJsonDepth;

// One request: {"cmd": name, "args": value}; a missing "args" reads as {}.
struct Request {
    std::string name;
    nlohmann::json arguments;
};

// Reads one request, a line of lectaria-ipc or a message of the page. The text
// must be one JSON value and nothing else (a NUL byte anywhere makes it
// malformed). Nesting beyond kMaxRequestDepth is refused while reading, before
// any of it is built. An integer literal beyond 64 bits stays an integer
// (dispatch/big_integer.h).
Result<Request> parse_request(std::string_view text);

// Compact JSON text; invalid UTF-8 in a string is replaced, never thrown on.
std::string write_json(const nlohmann::json& value);

// The answer to one request: {"ok": value} or {"error": text}.
std::string ok_envelope(const nlohmann::json& value);
std::string error_envelope(std::string_view text);
// A dispatched command's outcome; nothing means no command has the name.
std::string answer_envelope(std::string_view name, const std::optional<CommandResult>& outcome);

}  // namespace lectaria
