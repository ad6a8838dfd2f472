#include "support/ipc_tool.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_folder.h"

namespace lectaria::testing {

IpcToolRun run_ipc_tool(const IpcToolOptions& options, const std::filesystem::path& stderr_file) {
    IpcToolRun run;
    std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" 2>\"$1\"", LECTARIA_IPC_TOOL, stderr_file.string()};
    if (options.as_user) {
        const std::string id = std::to_string(*options.as_user);
        argv = {"sh",
                "-c",
                "exec setpriv --reuid=\"$2\" --regid=\"$2\" --clear-groups \"$0\" 2>\"$1\"",
                LECTARIA_IPC_TOOL,
                stderr_file.string(),
                id};
    }
    auto child = Process::start(
        {.argv = argv, .environment = options.environment, .pipe_stdin = true, .time_limit = options.time_limit});
    EXPECT_TRUE(child) << (child ? "" : child.error().text);
    if (!child) {
        return run;
    }
    (void)child->write_stdin(options.requests);
    child->close_stdin();
    if (options.kill_after) {
        std::this_thread::sleep_for(*options.kill_after);
        child->kill();
    }
    while (auto line = child->read_line()) {
        auto answer = nlohmann::json::parse(*line, nullptr, false);
        if (!answer.is_discarded()) {
            run.answers.push_back(std::move(answer));
        }
    }
    run.status = child->wait();
    run.stderr_text = read_file(stderr_file);
    return run;
}

}  // namespace lectaria::testing
