#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dispatch/command_registry.h"

typedef struct _JSCContext JSCContext;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace lectaria::shell {

// Settles one request of the page. Copies share the request; the first answer
// counts. Callable from any thread: the answer reaches the page from the main
// thread. A request dropped unanswered is rejected.
class Reply {
public:
    // values: the JavaScript context in which the answer is made (the request's own).
    Reply(WebKitScriptMessageReply* reply, JSCContext* values, std::string command);

    void resolve(const nlohmann::json& value) const;
    void reject(const std::string& text) const;
    // A command's outcome; nothing means the name matched no command.
    void answer(const std::optional<CommandResult>& outcome) const;

    const std::string& command() const;

private:
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace lectaria::shell
