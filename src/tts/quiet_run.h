#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lectaria {

// Runs the program with its output discarded and waits: whether it started
// and exited with status 0 within the time limit.
bool ran_to_success(std::vector<std::string> argv, std::chrono::seconds time_limit);

}  // namespace lectaria
