#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/argument_decoding.h"
#include "dispatch/shell_handle.h"

namespace lectaria {

class DatabaseState;
class ModelDownloads;
class TtsState;

// The decoded parameters of one request, handed to the command's implementation.
// Asking for a key the command does not declare is a programming error and throws.
class Invocation {
public:
    DatabaseState& db() const;
    const std::shared_ptr<TtsState>& tts() const;
    const std::shared_ptr<ModelDownloads>& downloads() const;
    const ShellHandle& app() const;

    std::int64_t integer(std::string_view key) const;
    const std::string& text(std::string_view key) const;
    std::optional<std::int64_t> optional_integer(std::string_view key) const;
    const std::optional<std::string>& optional_text(std::string_view key) const;
    std::optional<float> optional_float(std::string_view key) const;
    const std::vector<VerseInput>& verses(std::string_view key) const;

private:
    friend class CommandRegistry;
    template <typename T>
    const T& get(std::string_view key) const;

    std::shared_ptr<DatabaseState> db_;
    std::shared_ptr<TtsState> tts_;
    std::shared_ptr<ModelDownloads> downloads_;
    std::optional<ShellHandle> app_;
    std::map<std::string_view, ArgumentValue> arguments_;
};

}  // namespace lectaria
