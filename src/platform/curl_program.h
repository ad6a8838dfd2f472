#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"

namespace lectaria {

// The curl program, started from an argument list (never through a shell).
// A request body travels on curl's stdin, read by the arguments "--data-binary"
// "@-": it never shows in the process list that every local user can read, and
// no size limit on arguments applies to it. Only stdout is kept; stderr goes to
// /dev/null. The start failure is the platform's text.

// What curl printed, read up to a limit whatever length the peer announced.
struct CurlReply {
    ExitStatus status;
    std::string output;
    // More than the limit came: curl was killed and reaped, and `output` is empty.
    // curl may have ended on its own just before, with status 0.
    bool over_limit = false;
    // curl ended with status 0 and all it printed was read.
    bool succeeded() const { return status.success() && !over_limit; }
};

// Runs curl to its end, keeping at most `max_output` bytes of its output.
Result<CurlReply> run_curl(const std::vector<std::string>& arguments, std::size_t max_output,
                           std::optional<std::string_view> body = std::nullopt);

// Starts curl for reading its output line by line.
Result<Process> start_curl(const std::vector<std::string>& arguments, std::optional<std::string_view> body);

}  // namespace lectaria
