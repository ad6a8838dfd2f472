/*
 * Runs one program and blocks the caller until it ends; a failed start gives false without any
 * wait.
 */
#include "tts/quiet_run.h"

#include "platform/process.h"

namespace lectaria {

bool ran_to_success(std::vector<std::string> argv, std::chrono::seconds time_limit) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.capture_output = false;
    options.time_limit = time_limit;
    auto child = Process::start(options);
    return child && child->wait().success();
}

}  // namespace lectaria
