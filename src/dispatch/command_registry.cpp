/*
 * Binds handlers to the commands declared in the command table and runs them on request. Dispatch
 * looks up the name, walks the declared parameters in order, and fills an Invocation from the
 * registered states, the shell handle and the decoded request arguments. The handler runs only
 * when each declared state and argument has been obtained; otherwise the first failure becomes the
 * answer.
 */
#include "dispatch/command_registry.h"

#include <stdexcept>

namespace lectaria {

namespace {

std::string missing_state_text(std::string_view state, std::string_view key, std::string_view command) {
    return "state " + std::string(state) + " is not registered (key " + std::string(key) + " of command " +
           std::string(command) + ")";
}

}  // namespace

void CommandRegistry::add(std::string_view name, CommandHandler handler) {
    const CommandDeclaration* declaration = find_command_declaration(name);
    if (declaration == nullptr) {
        throw std::logic_error("unknown command " + std::string(name));
    }
    // The map's keys are views, so the key is the table's own name, which lives as long as the
    // program, and not the caller's text. Adding a name twice replaces the earlier handler.
    commands_.insert_or_assign(declaration->name, Entry{declaration, std::move(handler)});
}

std::optional<CommandResult> CommandRegistry::dispatch_command(const DispatchContext& context,
                                                               const CommandRequest& request) const {
    const auto found = commands_.find(request.name);
    if (found == commands_.end()) {
        return std::nullopt;
    }
    const CommandDeclaration& declaration = *found->second.declaration;
    // Decoding and the handler both run inside this block, so the exception that Invocation throws
    // for an undeclared parameter also becomes an error answer.
    try {
        Invocation invocation;
        // The order decides which error is reported: for a command declared as db then id, a
        // missing database state is named before a missing id.
        for (const ParamDeclaration& param : declaration.params) {
            switch (param.kind) {
                case ParamKind::Db:
                    invocation.db_ = context.states.find<DatabaseState>();
                    if (!invocation.db_) {
                        return make_error(missing_state_text("DatabaseState", param.key, declaration.name));
                    }
                    break;
                case ParamKind::Tts:
                    invocation.tts_ = context.states.find<TtsState>();
                    if (!invocation.tts_) {
                        return make_error(missing_state_text("TtsState", param.key, declaration.name));
                    }
                    break;
                case ParamKind::Downloads:
                    invocation.downloads_ = context.states.find<ModelDownloads>();
                    if (!invocation.downloads_) {
                        return make_error(missing_state_text("ModelDownloads", param.key, declaration.name));
                    }
                    break;
                case ParamKind::AppHandle: invocation.app_ = context.shell; break;
                default: {
                    auto value = command_argument(request.arguments, declaration.name, param.key, param.kind);
                    if (!value) {
                        return make_error(argument_failure_text(declaration.name, param.key, value.error().text));
                    }
                    invocation.arguments_.emplace(param.key, std::move(*value));
                }
            }
        }
        // The invocation is a local of this call, so a handler must not keep references into it
        // for work that outlasts its return.
        return found->second.handler(invocation);
    } catch (const std::exception& failure) {
        return make_error(failure.what());
    } catch (...) {
        return make_error("the command failed unexpectedly");
    }
}

}  // namespace lectaria
