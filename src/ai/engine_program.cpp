#include "ai/engine_program.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

// Existence alone counts (a file or a folder); an unreadable path is absent.
bool path_exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// A path, with room for the longest one the system allows.
constexpr std::size_t kMaxWhichOutput = 8192;

std::optional<std::string> which_ollama() {
    ProcessOptions options;
    options.argv = {"which", "ollama"};
    options.discard_stderr = true;
    // A look-up answers at once: one that hangs counts as not found.
    options.time_limit = std::chrono::seconds(5);
    auto which = Process::start(options);
    if (!which) {
        return std::nullopt;
    }
    // More than a path is not an answer; the rest is left unread.
    auto output = which->read_output_within(kMaxWhichOutput);
    if (!output) {
        which->kill();
    }
    if (!which->wait().success() || !output) {
        return std::nullopt;
    }
    std::string path(trim_white_space(decode_lossy(*output)));
    if (path.empty() || !path_exists(path)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<std::string> find_ollama_program() {
    // Unlike the home folder elsewhere, an unusable HOME is empty here.
    const char* home_variable = std::getenv("HOME");
    const std::string home = home_variable != nullptr && is_valid_utf8(home_variable) ? home_variable : "";
    if (auto found = which_ollama()) {
        return found;
    }
    const std::string candidates[] = {
        "/usr/local/bin/ollama",
        "/opt/homebrew/bin/ollama",
        "/Applications/Ollama.app/Contents/Resources/ollama",
        "/Applications/Ollama.app/Contents/MacOS/Ollama",
        home + "/Applications/Ollama.app/Contents/Resources/ollama",
        home + "/Applications/Ollama.app/Contents/MacOS/Ollama",
    };
    for (const auto& candidate : candidates) {
        if (path_exists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace lectaria
