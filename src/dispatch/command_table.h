#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "dispatch/argument_decoding.h"

namespace lectaria {

struct ParamDeclaration {
    std::string_view key;
    ParamKind kind;
};

// The queue a command waits in. A lane runs its commands one at a time in
// arrival order; the lanes run beside each other, so a command that waits on an
// outside program holds up only its own lane.
enum class CommandLane {
    Library,      // scripture content and the user's study data
    Engine,       // the AI engine (curl, which, the engine program)
    EngineProbe,  // is the engine installed, is it running: never behind a question on the engine lane
    ReadAloud,    // read-aloud (voice server, say, the player), so its commands keep their order
};

struct CommandDeclaration {
    std::string_view name;
    std::span<const ParamDeclaration> params;  // in declared order: failures are reported in this order
    CommandLane lane;
};

// Every command the program knows, with its parameters in declared order.
std::span<const CommandDeclaration> command_table();

// The declared parameters of a command, or nothing for an unknown name.
const CommandDeclaration* find_command_declaration(std::string_view name);

// The command's lane; an unknown name is answered on the library lane.
CommandLane command_lane(std::string_view name);
// "library", "engine", "engine-probe" or "read-aloud".
std::string_view lane_name(CommandLane lane);

}  // namespace lectaria
