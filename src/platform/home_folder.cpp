#include "platform/home_folder.h"

#include <cstdlib>

#include "platform/unicode_text.h"

namespace lectaria {

namespace {
const char* valid_home() {
    const char* home = std::getenv("HOME");
    return (home != nullptr && is_valid_utf8(home)) ? home : nullptr;
}
}  // namespace

std::string home_folder() {
    const char* home = valid_home();
    return home != nullptr ? home : "/tmp";
}

std::string home_folder_or_empty() {
    const char* home = valid_home();
    return home != nullptr ? home : "";
}

}  // namespace lectaria
