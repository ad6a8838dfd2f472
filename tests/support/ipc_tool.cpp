#include "support/ipc_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/temp_folder.h"

namespace lectaria::testing {

IpcToolRun run_ipc_tool(const IpcToolOptions& options, const std::filesystem::path& stderr_file) {
    IpcToolRun run;
    // A tool that is killed writes its answers to a file: what stands on a pipe
    // at the kill would be lost, and an answer given must count as given.
    const std::filesystem::path answers_file = stderr_file.string() + ".answers";
    const std::string answers_to = options.kill_after ? " >\"$2\"" : "";
    std::vector<std::string> argv = {"sh",
                                     "-c",
                                     "exec \"$0\" 2>\"$1\"" + answers_to,
                                     LECTARIA_IPC_TOOL,
                                     stderr_file.string(),
                                     answers_file.string()};
    if (options.as_user) {
        const std::string id = std::to_string(*options.as_user);
        argv = {"sh",
                "-c",
                "exec setpriv --reuid=\"$3\" --regid=\"$3\" --clear-groups \"$0\" 2>\"$1\"" + answers_to,
                LECTARIA_IPC_TOOL,
                stderr_file.string(),
                answers_file.string(),
                id};
    }
    // A tool killed before its shell opens the file must not find an earlier run's answers there.
    std::filesystem::remove(answers_file);
    // Read-aloud's folder of its own: at its end the tool kills the players of
    // its folder, and those of the user's shared folder in /tmp would be any
    // other test's that reads aloud there.
    auto environment = options.environment;
    if (std::getenv("LECTARIA_TEST_CHUNK_DIR") == nullptr) {
        environment.try_emplace("LECTARIA_TEST_CHUNK_DIR", stderr_file.string() + ".chunks");
    }
    auto child = Process::start(
        {.argv = argv, .environment = environment, .pipe_stdin = true, .time_limit = options.time_limit});
    EXPECT_TRUE(child) << (child ? "" : child.error().text);
    if (!child) {
        return run;
    }
    (void)child->write_stdin(options.requests);
    child->close_stdin();
    std::vector<std::string> lines;
    if (options.kill_after) {
        std::this_thread::sleep_for(*options.kill_after);
        child->kill();
        run.status = child->wait();
        std::istringstream answers(read_file(answers_file));
        for (std::string line; std::getline(answers, line);) {
            lines.push_back(line);
        }
        if (!lines.empty() && !read_file(answers_file).ends_with('\n')) {
            lines.pop_back();  // cut short
        }
    } else {
        while (auto line = child->read_line()) {
            lines.push_back(std::move(*line));
        }
        run.status = child->wait();
    }
    for (const auto& line : lines) {
        auto answer = nlohmann::json::parse(line, nullptr, false);
        if (!answer.is_discarded()) {
            run.answers.push_back(std::move(answer));
        }
    }
    run.stderr_text = read_file(stderr_file);
    return run;
}

}  // namespace lectaria::testing
