#pragma once

#include <string>

namespace lectaria {

// HOME as text, or "/tmp" when it is unset or not valid UTF-8. Paths under it are
// formed by appending texts that begin with "/".
std::string home_folder();

}  // namespace lectaria
