#pragma once

#include <chrono>

namespace lectaria {

// The program's end, announced once by the thread that ends it. From then on
// pauses that may be cut short end at once, and only that thread starts child
// processes (for its own clean-up).
void announce_program_end();
bool program_is_ending();
// Whether the calling thread may start a child process now.
bool may_start_children();

// Sleeps for the duration, or less when the program ends meanwhile: false then.
bool pause_unless_ending(std::chrono::milliseconds duration);

}  // namespace lectaria
