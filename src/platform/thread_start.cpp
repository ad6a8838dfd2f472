/*
 * Starts threads and turns the system's refusal to create one into either a rethrown exception or
 * a diagnostic and abort.
 */
#include "platform/thread_start.h"

#include <cstdlib>
#include <system_error>

#include "platform/diagnostics.h"

namespace lectaria {

std::thread start_thread(std::function<void()> body, WhenNoThread when_none) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        if (when_none == WhenNoThread::Throws) {
            throw;
        }
        write_diagnostic("failed to spawn thread");
        std::abort();
    }
}

void start_detached_thread(std::function<void()> body, WhenNoThread when_none) {
    // Destroying a std::thread that is still joinable would terminate the program.
    start_thread(std::move(body), when_none).detach();
}

}  // namespace lectaria
