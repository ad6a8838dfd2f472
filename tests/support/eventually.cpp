/*
 * Scales time limits by the build's slowdown factor and polls conditions against them.
 */
#include "support/eventually.h"

#include <thread>

namespace lectaria::testing {

std::chrono::milliseconds slowed(std::chrono::milliseconds bound) { return bound * LECTARIA_TEST_SLOWDOWN; }

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + slowed(limit);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last check catches a condition that came true during the final sleep.
    return condition();
}

}  // namespace lectaria::testing
