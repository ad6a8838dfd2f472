#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/json_text.h"
#include "platform/result.h"

namespace lectaria {

// What a command answers on success: a JSON value (null for "nothing",
// true/false for a boolean), or JSON text already written from its rows, which
// the answer writer puts in verbatim.
class CommandAnswer {
public:
    CommandAnswer(nlohmann::json value) : answer_(std::move(value)) {}
    CommandAnswer(JsonText text) : answer_(std::move(text)) {}

    // The answer's JSON text, as it stands after "ok" in the envelope: written
    // rows as they are, a value written into `scratch`.
    std::string_view json_text(std::string& scratch) const;
    // The answer as a JSON value; written text is read back.
    nlohmann::json json() const;

private:
    std::variant<nlohmann::json, JsonText> answer_;
};

// A command's outcome: its answer or one error text. Made from either kind of
// answer, or from a Result of one, as the commands' database work returns them.
class CommandResult : public Result<CommandAnswer> {
public:
    using Result<CommandAnswer>::Result;
    CommandResult(nlohmann::json value) : Result<CommandAnswer>(CommandAnswer(std::move(value))) {}
    CommandResult(JsonText text) : Result<CommandAnswer>(CommandAnswer(std::move(text))) {}
    template <typename T>
    requires std::is_constructible_v<CommandAnswer, T> CommandResult(Result<T> outcome)
        : Result<CommandAnswer>(outcome ? Result<CommandAnswer>(CommandAnswer(outcome.release_value()))
                                        : Result<CommandAnswer>(std::move(outcome).error())) {}
};

}  // namespace lectaria
