#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dispatch/argument_decoding.h"
#include "shell/reply.h"

namespace lectaria::shell {

// Reads one argument of a plugin request the way the dispatcher reads a
// command's; on failure the request is rejected with the dispatcher's text.
template <typename T>
std::optional<T> plugin_argument(const nlohmann::json& arguments, const Reply& reply, std::string_view key,
                                 ParamKind kind) {
    auto value = command_argument(ArgumentBody{&arguments}, reply.command(), key, kind);
    if (!value) {
        reply.reject(argument_failure_text(reply.command(), key, value.error().text));
        return std::nullopt;
    }
    return std::get<T>(std::move(*value));
}

}  // namespace lectaria::shell
