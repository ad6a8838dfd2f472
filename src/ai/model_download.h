#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "dispatch/command_registry.h"
#include "dispatch/shell_handle.h"
#include "platform/thread_start.h"

namespace lectaria {

// Runs `work` on a thread nobody waits for; throws std::system_error when no
// thread can be started.
void start_download_thread(std::function<void()> work);

// The one model download the program runs at a time, from its request until
// after its thread's last event.
class ModelDownloads {
public:
    // Marks a download as running; false when one already runs.
    bool begin();
    void end();
    bool running() const;

private:
    std::atomic<bool> running_{false};
};

// Accepts a model name and starts its download on a background thread, which
// reports through "ollama-pull-progress" events; one download at a time
// (`downloads`). Answers {model, status "pulling" | "already_pulling"} or an error.
CommandResult pull_ollama_model(const std::string& model, const std::shared_ptr<ModelDownloads>& downloads,
                                const ShellHandle& shell, const ThreadStarter& start_thread = start_download_thread);

}  // namespace lectaria
