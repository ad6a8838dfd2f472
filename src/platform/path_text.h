#pragma once

#include <filesystem>
#include <string>

namespace lectaria {

// A path as text for a message, a notice or JSON: its bytes read as UTF-8,
// each malformed sequence as U+FFFD. Files are never opened by it.
std::string path_text(const std::filesystem::path& path);

}  // namespace lectaria
