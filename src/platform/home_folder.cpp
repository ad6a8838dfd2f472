/*
 * Tests for null before the UTF-8 check, which needs a real string.
 */
#include "platform/home_folder.h"

#include <cstdlib>

#include "platform/unicode_text.h"

namespace lectaria {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    return (home != nullptr && is_valid_utf8(home)) ? home : "/tmp";
}

}  // namespace lectaria
