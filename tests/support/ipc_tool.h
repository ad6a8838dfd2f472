#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"

namespace lectaria::testing {

// One run of the developer tool lectaria-ipc, a separate process that starts as
// the program does (instance lock, database opening) and then answers requests.
struct IpcToolRun {
    std::vector<nlohmann::json> answers;  // whole answer lines only
    std::string stderr_text;
    ExitStatus status;
};

struct IpcToolOptions {
    std::map<std::string, std::string> environment;  // XDG_DATA_HOME, LECTARIA_RESOURCE_DIR, ...
    std::string requests;                            // written to its stdin, which is then closed
    // Ends the tool with SIGKILL this long after its start, whatever it does
    // then; every answer it wrote before counts (it writes them to a file).
    std::optional<std::chrono::microseconds> kill_after;
    // Past it the tool is killed: a start that hangs ends the test, as a failure.
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
    // Runs the tool as this user (setpriv, as root), for what permission bits deny.
    std::optional<int> as_user = std::nullopt;
};

// Runs the tool; its stderr goes to `stderr_file`.
IpcToolRun run_ipc_tool(const IpcToolOptions& options, const std::filesystem::path& stderr_file);

}  // namespace lectaria::testing
