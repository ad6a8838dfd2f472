#include "platform/process.h"

#include <gio/gio.h>

#include <cstdlib>
#include <thread>
#include <utility>

namespace lectaria {

namespace {

std::string take_error(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

}  // namespace

Result<Process> Process::start(const ProcessOptions& options) {
    if (options.argv.empty()) {
        return make_error("No program given");
    }
    int flags = G_SUBPROCESS_FLAGS_NONE;
    if (!options.capture_output) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE;
    } else if (options.discard_stderr) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE;
    } else {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE;
    }
    if (options.pipe_stdin) {
        flags |= G_SUBPROCESS_FLAGS_STDIN_PIPE;
    }
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(flags));
    for (const auto& [name, value] : options.environment) {
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    }
    std::vector<const char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (const auto& arg : options.argv) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (child == nullptr) {
        return make_error(take_error(error));
    }
    return Process(child);
}

Process::Process(GSubprocess* process) : process_(process) {
    if (const char* id = g_subprocess_get_identifier(process_)) {
        pid_ = std::atoi(id);
    }
    if (GInputStream* stdout_pipe = g_subprocess_get_stdout_pipe(process_)) {
        output_ = g_data_input_stream_new(stdout_pipe);
        g_data_input_stream_set_newline_type(output_, G_DATA_STREAM_NEWLINE_TYPE_ANY);
    }
}

Process::Process(Process&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)),
      output_(std::exchange(other.output_, nullptr)),
      pid_(std::exchange(other.pid_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        release();
        process_ = std::exchange(other.process_, nullptr);
        output_ = std::exchange(other.output_, nullptr);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

Process::~Process() { release(); }

void Process::release() {
    g_clear_object(&output_);
    g_clear_object(&process_);
}

std::optional<std::string> Process::read_line() {
    if (output_ == nullptr) {
        return std::nullopt;
    }
    gsize length = 0;
    GError* error = nullptr;
    char* line = g_data_input_stream_read_line(output_, &length, nullptr, &error);
    g_clear_error(&error);
    if (line == nullptr) {
        return std::nullopt;
    }
    std::string text(line, length);
    g_free(line);
    return text;
}

Status Process::write_stdin(const std::string& bytes) {
    GOutputStream* input = process_ != nullptr ? g_subprocess_get_stdin_pipe(process_) : nullptr;
    if (input == nullptr) {
        return make_error("The process has no input pipe");
    }
    GError* error = nullptr;
    if (!g_output_stream_write_all(input, bytes.data(), bytes.size(), nullptr, nullptr, &error)) {
        return make_error(take_error(error));
    }
    return {};
}

void Process::close_stdin() {
    if (GOutputStream* input = process_ != nullptr ? g_subprocess_get_stdin_pipe(process_) : nullptr) {
        g_output_stream_close(input, nullptr, nullptr);
    }
}

ExitStatus Process::status() const {
    ExitStatus status;
    if (g_subprocess_get_if_exited(process_)) {
        status.exited_normally = true;
        status.code = g_subprocess_get_exit_status(process_);
    } else if (g_subprocess_get_if_signaled(process_)) {
        status.signal = g_subprocess_get_term_sig(process_);
    }
    return status;
}

ExitStatus Process::wait() {
    if (process_ == nullptr) {
        return {};
    }
    g_subprocess_wait(process_, nullptr, nullptr);
    return status();
}

std::optional<ExitStatus> Process::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto finished = poll()) {
            return finished;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<ExitStatus> Process::poll() {
    if (process_ == nullptr) {
        return ExitStatus{};
    }
    // GLib clears the identifier once it has reaped the child.
    if (g_subprocess_get_identifier(process_) != nullptr) {
        return std::nullopt;
    }
    return status();
}

void Process::kill() {
    if (process_ != nullptr) {
        g_subprocess_force_exit(process_);
    }
}

Result<ProcessOutput> run_process(const ProcessOptions& options, std::string_view input) {
    auto process = TRY(Process::start(options));
    return process.communicate(input);
}

ProcessOutput Process::communicate(std::string_view input) {
    ProcessOutput result;
    if (process_ == nullptr) {
        return result;
    }
    g_autoptr(GBytes) input_bytes =
        g_subprocess_get_stdin_pipe(process_) != nullptr ? g_bytes_new(input.data(), input.size()) : nullptr;
    g_autoptr(GBytes) output_bytes = nullptr;
    GError* error = nullptr;
    // Reads through the pipe itself: nothing may have been buffered by read_line yet.
    g_subprocess_communicate(process_, input_bytes, nullptr, &output_bytes, nullptr, &error);
    g_clear_error(&error);
    if (output_bytes != nullptr) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(output_bytes, &size));
        result.output.assign(data != nullptr ? data : "", size);
    }
    result.status = wait();
    return result;
}

}  // namespace lectaria
