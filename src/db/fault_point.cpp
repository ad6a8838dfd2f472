/*
 * Ends the process with SIGKILL at the step named in the environment, so no destructor or exit
 * handler runs.
 */
#include "db/fault_point.h"

#ifdef LECTARIA_FAULT_POINTS

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lectaria {

void fault_point(const char* step) {
    const char* wanted = std::getenv("LECTARIA_FAULT_STEP");
    if (wanted != nullptr && std::strcmp(wanted, step) == 0) {
        ::kill(::getpid(), SIGKILL);
    }
}

}  // namespace lectaria

#endif
