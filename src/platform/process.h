#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gobject_ptr.h"
#include "platform/live_children.h"
#include "platform/result.h"

typedef struct _GSubprocess GSubprocess;
typedef struct _GDataInputStream GDataInputStream;

namespace lectaria {

// Set by name, e.g. `{.argv = {"sleep", "1"}, .capture_output = false}`.
struct ProcessOptions {
    std::vector<std::string> argv{};                   // argv[0] is looked up on PATH
    std::map<std::string, std::string> environment{};  // added to (or replacing in) the inherited environment
    bool capture_output = true;                        // stdout and stderr merged into one pipe
    bool pipe_stdin = false;
    // With capture_output: stdout alone is captured and stderr goes to /dev/null,
    // for children whose stdout is data that stderr text must not corrupt.
    bool discard_stderr = false;
    bool separate_error = false;  // when capturing: stderr on a pipe of its own, read by communicate()
    bool inherit_output = false;  // when not capturing: the program's own streams instead of discarded ones
    // Past this the child and everything it started are killed: reads and waits
    // on it end, and communicate() answers an error naming the limit. None only
    // for a server that runs until it is stopped.
    std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
    // Left running when the program ends (the AI engine); every other child is killed then.
    bool outlives_program = false;
    // The largest file the child may write: the kernel stops a write past it
    // and ends the child (RLIMIT_FSIZE), whatever the child was told.
    std::optional<std::uint64_t> max_file_size = std::nullopt;
};

struct ExitStatus {
    bool exited_normally = false;
    int code = -1;   // exit code when exited_normally
    int signal = 0;  // terminating signal otherwise
    bool success() const { return exited_normally && code == 0; }
};

struct ProcessOutput {
    ExitStatus status;
    std::string output;
    std::string error;  // standard error, with separate_error
};

// A child process started from an argument list (never a shell string). GLib
// reaps every child, so dropping a Process leaves it running but never a zombie.
// Each child leads a process group of its own; once the program is ending, only
// the thread that ends it starts children (see program_end.h).
class Process {
public:
    static Result<Process> start(const ProcessOptions& options);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // One line of the captured output without its line break; nothing at the end.
    std::optional<std::string> read_line();
    // Bounded reads for output that an outside party writes, whatever size it
    // announces. The captured output to its end (a read failure or the time
    // limit ends it), or nothing as soon as more than `limit` bytes have come;
    // the rest stays unread.
    std::optional<std::string> read_output_within(std::size_t limit);
    // One line without its line feed (nor a carriage return before it), nothing
    // at the end. A line over `limit` bytes (its carriage return not counted) is
    // stepped over to its line feed, none of it kept, and answers an error;
    // reading may go on with the next line. Reads end at the time limit.
    Result<std::optional<std::string>> read_line_within(std::size_t limit);
    Status write_stdin(const std::string& bytes);
    void close_stdin();
    // Feeds `input` (when stdin is a pipe) while reading standard output and,
    // with separate_error, standard error to their ends, then waits; an error
    // when reading or waiting fails, or when the time limit or the program's end
    // killed the child.
    Result<ProcessOutput> communicate(std::string_view input = {});

    ExitStatus wait();
    // Nothing when the child is still running after the time-out.
    std::optional<ExitStatus> wait_for(std::chrono::milliseconds timeout);
    // Nothing while the child runs.
    std::optional<ExitStatus> poll();
    // Kills the child with every process of its group.
    void kill();
    int pid() const { return pid_; }

private:
    Process(GSubprocess* process, const ProcessOptions& options);
    ExitStatus status() const;
    Status ended_in_time() const;

    GObjectPtr<GSubprocess> process_;
    GObjectPtr<GDataInputStream> output_;
    std::shared_ptr<LiveChild> live_;
    std::string program_;
    std::optional<std::chrono::milliseconds> time_limit_;
    int pid_ = 0;
};

// Runs a program to its end and returns its captured output and exit status.
// With pipe_stdin, `input` is written to the child's stdin, which is then
// closed; writing and reading run together, so neither side can stall the other.
Result<ProcessOutput> run_process(const ProcessOptions& options, std::string_view input = {});

}  // namespace lectaria
