/*
 * Appends one line to the file named by an environment variable, closing it at once so a waiting
 * test sees it.
 */
#include "shell/test_record.h"

#ifdef LECTARIA_TEST_BUILD

#include <cstdlib>
#include <fstream>

namespace lectaria::shell {

bool append_test_record(const char* variable, std::string_view line) {
    const char* record = std::getenv(variable);
    if (record == nullptr) {
        return false;
    }
    std::ofstream(record, std::ios::app) << line << '\n';
    return true;
}

}  // namespace lectaria::shell

#endif
