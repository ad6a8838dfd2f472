#pragma once

#include <string>

namespace lectaria {

// HOME as text, or "/tmp" when it is unset or not valid UTF-8. Paths under it are
// formed by appending texts that begin with "/".
std::string home_folder();

// HOME as text, or the empty text when it is unset or not valid UTF-8.
std::string home_folder_or_empty();

}  // namespace lectaria
