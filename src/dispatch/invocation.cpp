/*
 * Gives a command handler typed access to the parameters that CommandRegistry gathered for it.
 * Each accessor throws std::logic_error when its parameter was not filled in, and dispatch_command
 * turns that into an error answer. Handlers therefore have to read just what the command table
 * declares for them.
 */
#include "dispatch/invocation.h"

#include <stdexcept>

namespace lectaria {

namespace {
[[noreturn]] void undeclared(std::string_view what) {
    throw std::logic_error("command implementation read undeclared parameter " + std::string(what));
}
}  // namespace

template <typename T>
const T& Invocation::get(std::string_view key) const {
    const auto found = arguments_.find(key);
    // The stored type must match exactly: an OptionalInteger such as `limit` is held as an
    // optional even when a number was sent, so integer("limit") throws and
    // optional_integer("limit") works.
    if (found == arguments_.end() || !std::holds_alternative<T>(found->second)) {
        undeclared(key);
    }
    return std::get<T>(found->second);
}

DatabaseState& Invocation::db() const {
    if (!db_) {
        undeclared("db");
    }
    return *db_;
}

const std::shared_ptr<TtsState>& Invocation::tts() const {
    if (!tts_) {
        undeclared("tts");
    }
    // Returned as the shared pointer itself, so a handler can copy it to keep the state alive
    // beyond the call.
    return tts_;
}

const std::shared_ptr<ModelDownloads>& Invocation::downloads() const {
    if (!downloads_) {
        undeclared("downloads");
    }
    return downloads_;
}

const ShellHandle& Invocation::app() const {
    if (!app_) {
        undeclared("appHandle");
    }
    return *app_;
}

std::int64_t Invocation::integer(std::string_view key) const { return get<std::int64_t>(key); }
const std::string& Invocation::text(std::string_view key) const { return get<std::string>(key); }
std::optional<std::int64_t> Invocation::optional_integer(std::string_view key) const {
    return get<std::optional<std::int64_t>>(key);
}
const std::optional<std::string>& Invocation::optional_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
}
std::optional<float> Invocation::optional_float(std::string_view key) const { return get<std::optional<float>>(key); }
const std::vector<VerseInput>& Invocation::verses(std::string_view key) const {
    return get<std::vector<VerseInput>>(key);
}

}  // namespace lectaria
