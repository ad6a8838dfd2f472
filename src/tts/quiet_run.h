#pragma once

#include <string>
#include <vector>

namespace lectaria {

// Runs the program with its output discarded and waits: whether it started
// and exited with status 0.
bool ran_to_success(std::vector<std::string> argv);

}  // namespace lectaria
