#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "dispatch/argument_decoding.h"

namespace lectaria {

struct ParamSpec {
    std::string_view key;
    ParamKind kind;
};

struct CommandSpec {
    std::string_view name;
    std::span<const ParamSpec> params;  // in declared order: failures are reported in this order
};

// Every command the program knows, with its parameters in declared order.
std::span<const CommandSpec> command_table();

// The declared parameters of a command, or nothing for an unknown name.
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace lectaria
