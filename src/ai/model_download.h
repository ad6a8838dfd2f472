#pragma once

#include <functional>
#include <string>

#include "dispatch/command_registry.h"
#include "dispatch/shell_handle.h"
#include "platform/thread_start.h"

namespace lectaria {

// Runs `work` on a thread nobody waits for; throws std::system_error when no
// thread can be started.
void start_download_thread(std::function<void()> work);

// Accepts a model name and starts its download on a background thread, which
// reports through "ollama-pull-progress" events; one download at a time in the
// whole program. Answers {model, status "pulling" | "already_pulling"} or an error.
CommandResult pull_ollama_model(const std::string& model, const ShellHandle& shell,
                                const ThreadStarter& start_thread = start_download_thread);

// A download's thread is still running (until after its last event).
bool model_pull_in_progress();

}  // namespace lectaria
