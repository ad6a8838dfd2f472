#include "ai/model_download.h"

#include <cstddef>
#include <system_error>

#include <nlohmann/json.hpp>

#include "ai/ai_commands.h"
#include "ai/engine_endpoint.h"
#include "ai/pull_progress.h"
#include "platform/curl_program.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

// A progress line of the engine is a few hundred bytes.
constexpr std::size_t kMaxPullLine = 65536;
constexpr const char* kPullInterruptedText = "Download interrupted. Check your internet connection and try again.";

// Gives the one download back however the thread ends.
class DownloadRelease {
public:
    explicit DownloadRelease(std::shared_ptr<ModelDownloads> downloads) : downloads_(std::move(downloads)) {}
    DownloadRelease(const DownloadRelease&) = delete;
    DownloadRelease& operator=(const DownloadRelease&) = delete;
    ~DownloadRelease() { downloads_->end(); }

private:
    std::shared_ptr<ModelDownloads> downloads_;
};

bool valid_model_name(const std::string& name) {
    if (name.size() > 64) {
        return false;
    }
    return every_code_point(
        name, [](char32_t c) { return is_letter_or_digit(c) || c == U':' || c == U'.' || c == U'-' || c == U'_'; });
}

void emit(const ShellHandle& shell, const json& payload) { shell.emit(kPullProgressEvent, payload); }

// Follows one download to its end. The engine's answer is only read as data.
void follow_model_pull(const std::string& model, const ShellHandle& shell) {
    const std::string body = json{{"name", model}}.dump();
    auto curl = start_curl({"-sN", "--connect-timeout", "10", "--max-time", "1800", "-X", "POST",
                            engine_url("/api/pull"), "-H", "Content-Type: application/json", "--data-binary", "@-"},
                           body);
    if (!curl) {
        emit(shell, pull_error_event("Failed to start: " + curl.error().text));
        return;
    }
    PullProgress progress;
    for (;;) {
        auto line = curl->read_line_within(kMaxPullLine);
        if (!line) {
            // No engine writes a progress line this long: it is unreadable, and skipped.
            continue;
        }
        if (!*line) {
            break;
        }
        const auto step = progress.read_line(**line);
        if (step.event) {
            emit(shell, *step.event);
        }
        if (step.error) {
            // curl is let go unwaited and unkilled; GLib reaps it whenever it ends.
            emit(shell, pull_error_event("Pull failed: " + quoted_excerpt(*step.error)));
            return;
        }
    }
    if (curl->wait().success() && progress.succeeded()) {
        emit(shell, pull_success_event());
    } else {
        emit(shell, pull_error_event(kPullInterruptedText));
    }
}

void run_model_pull(const std::string& model, const ShellHandle& shell, std::shared_ptr<ModelDownloads> downloads) {
    const DownloadRelease release(std::move(downloads));
    try {
        follow_model_pull(model, shell);
    } catch (...) {
        // The page's progress waits for a final event: an abnormal end sends one too.
        try {
            emit(shell, pull_error_event(kPullInterruptedText));
        } catch (...) {
            // Nothing else can reach the page; the download is given back (above).
        }
    }
}

}  // namespace

void start_download_thread(std::function<void()> work) { start_detached_thread(std::move(work), WhenNoThread::Throws); }

bool ModelDownloads::begin() {
    bool idle = false;
    return running_.compare_exchange_strong(idle, true);
}

void ModelDownloads::end() { running_.store(false); }

bool ModelDownloads::running() const { return running_.load(); }

CommandResult pull_ollama_model(const std::string& model, const std::shared_ptr<ModelDownloads>& downloads,
                                const ShellHandle& shell, const ThreadStarter& start_thread) {
    if (!valid_model_name(model)) {
        return make_error("Invalid model name");
    }
    if (!downloads->begin()) {
        return json{{"model", model}, {"status", "already_pulling"}};
    }
    try {
        start_thread([model, shell, downloads] { run_model_pull(model, shell, downloads); });
    } catch (const std::system_error& error) {
        downloads->end();
        return make_error(std::string("Failed to start the download: ") + error.what());
    }
    return json{{"model", model}, {"status", "pulling"}};
}

void register_model_download_command(CommandRegistry& registry) {
    registry.add("pull_ollama_model",
                 [](const Invocation& in) { return pull_ollama_model(in.text("model"), in.downloads(), in.app()); });
}

}  // namespace lectaria
