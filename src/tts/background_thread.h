#pragma once

#include <functional>
#include <thread>

namespace lectaria {

// Starts a thread; a thread that cannot be started ends the program with
// "failed to spawn thread", as no caller could go on without it.
std::thread start_thread(std::function<void()> body);
// The same, for a thread that nobody waits for.
void start_detached_thread(std::function<void()> body);

}  // namespace lectaria
