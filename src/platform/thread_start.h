#pragma once

#include <functional>
#include <thread>

namespace lectaria {

// What happens when no thread can be started.
enum class WhenNoThread {
    // "failed to spawn thread" and the program ends: the caller could not go on without it.
    EndsProgram,
    // std::system_error, for a caller that answers without the thread.
    Throws,
};

// Starts a thread for `body`.
std::thread start_thread(std::function<void()> body, WhenNoThread when_none = WhenNoThread::EndsProgram);
// The same, for a thread that nobody waits for.
void start_detached_thread(std::function<void()> body, WhenNoThread when_none = WhenNoThread::EndsProgram);

// Starts `work` on a thread nobody waits for; tests put one of their own in its place.
using ThreadStarter = std::function<void(std::function<void()> work)>;

}  // namespace lectaria
