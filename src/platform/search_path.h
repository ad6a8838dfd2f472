#pragma once

#include <string>

namespace lectaria {

// PATH as the program was started with it, before it put a folder of its own
// first ("/usr/local/bin:/usr/bin:/bin" when it had none): what a program that
// outlives this one is given.
const std::string& path_as_given();

// Puts a folder first on this process's PATH, so every program it starts finds
// what the folder holds by name. Call at start, before any thread runs.
void put_first_on_path(const std::string& folder);

// Whether a program of that name is found on this process's PATH.
bool program_on_path(const std::string& name);

}  // namespace lectaria
