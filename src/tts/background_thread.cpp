/*
 * Starts threads and turns std::thread's std::system_error into a diagnostic and an abort. An
 * exception escaping the body is not caught here and terminates the program.
 */
#include "tts/background_thread.h"

#include <cstdlib>
#include <system_error>

#include "platform/diagnostics.h"

namespace lectaria {

std::thread start_thread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        write_diagnostic("failed to spawn thread");
        std::abort();
    }
}

void start_detached_thread(std::function<void()> body) { start_thread(std::move(body)).detach(); }

}  // namespace lectaria
