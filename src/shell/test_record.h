#pragma once

#include <string_view>

namespace lectaria::shell {

// A line a test can await for something the shell did that leaves nothing to
// see in the window (an address handed to the browser, a navigation refused).
// Only test builds (LECTARIA_TEST_BUILD) compile it in: there the line is
// appended to the file the environment variable names, and the answer says
// whether one was named. In every other build nothing is written anywhere.
#ifdef LECTARIA_TEST_BUILD
bool append_test_record(const char* variable, std::string_view line);
#else
inline bool append_test_record(const char*, std::string_view) { return false; }
#endif

}  // namespace lectaria::shell
