#pragma once

#include <chrono>
#include <functional>

#include "dispatch/command_answer.h"

namespace lectaria {

// The pause before each of the start's probes: false when it was cut short
// because the program is ending.
using ProbePause = std::function<bool(std::chrono::milliseconds)>;

// The start command: the engine program started with "serve" and probed up to
// 50 times, each after a pause of 200 ms.
CommandResult start_ollama(const ProbePause& pause);

}  // namespace lectaria
