#pragma once

namespace lectaria {

// A named step of the database refresh at which a test can end the process as
// a crash or power cut would. Only test builds (LECTARIA_TEST_BUILD) compile it
// in: there the process kills itself with SIGKILL when the environment variable
// LECTARIA_FAULT_STEP names the step. In every other build it is nothing.
#ifdef LECTARIA_FAULT_POINTS
void fault_point(const char* step);
#else
inline void fault_point(const char*) {}
#endif

}  // namespace lectaria
