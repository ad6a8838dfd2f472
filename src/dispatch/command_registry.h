#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "dispatch/argument_decoding.h"
#include "dispatch/command_answer.h"
#include "dispatch/command_table.h"
#include "dispatch/invocation.h"
#include "dispatch/state_registry.h"
#include "platform/result.h"

namespace lectaria {

using CommandHandler = std::function<CommandResult(const Invocation&)>;

struct CommandRequest {
    std::string_view name;
    ArgumentBody arguments;
};

// What a request needs besides its own arguments.
struct DispatchContext {
    const StateRegistry& states;
    ShellHandle shell;
};

// The commands whose implementations are present, matched by exact name.
class CommandRegistry {
public:
    // Binds an implementation to a known command name; an unknown name throws.
    void add(std::string_view name, CommandHandler handler);

    // Nothing when the name matches no registered command (the shell then rejects
    // it); otherwise exactly one answer. Never throws.
    std::optional<CommandResult> dispatch_command(const DispatchContext& context, const CommandRequest& request) const;

private:
    struct Entry {
        const CommandDeclaration* declaration;
        CommandHandler handler;
    };
    std::unordered_map<std::string_view, Entry> commands_;
};

}  // namespace lectaria
