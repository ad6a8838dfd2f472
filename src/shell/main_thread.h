#pragma once

#include <functional>

namespace lectaria::shell {

// Runs work on the GTK main thread: at once when called there, otherwise from
// the main loop's next iteration. Safe to call from any thread.
void run_on_main_thread(std::function<void()> work);

}  // namespace lectaria::shell
