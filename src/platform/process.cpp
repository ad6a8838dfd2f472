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
    if (options.capture_output) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                 (options.separate_error ? G_SUBPROCESS_FLAGS_STDERR_PIPE : G_SUBPROCESS_FLAGS_STDERR_MERGE);
    } else if (!options.inherit_output) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE;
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

std::string Process::read_all() {
    std::string all;
    if (output_ == nullptr) {
        return all;
    }
    char buffer[8192];
    for (;;) {
        GError* error = nullptr;
        const gssize n = g_input_stream_read(G_INPUT_STREAM(output_), buffer, sizeof buffer, nullptr, &error);
        g_clear_error(&error);
        if (n <= 0) {
            break;
        }
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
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

Result<Process::Communicated> Process::communicate() {
    if (process_ == nullptr) {
        return make_error("No process");
    }
    // The data stream may hold bytes it has already buffered: take them first.
    Communicated result;
    if (output_ != nullptr) {
        gsize buffered = 0;
        const void* bytes = g_buffered_input_stream_peek_buffer(G_BUFFERED_INPUT_STREAM(output_), &buffered);
        result.output.assign(static_cast<const char*>(bytes), buffered);
    }
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    GError* error = nullptr;
    const gboolean done = g_subprocess_communicate(process_, nullptr, nullptr, &out, &err, &error);
    for (auto [bytes, into] : {std::pair{out, &result.output}, std::pair{err, &result.error}}) {
        if (bytes != nullptr) {
            gsize size = 0;
            const void* data = g_bytes_get_data(bytes, &size);
            into->append(static_cast<const char*>(data), size);
            g_bytes_unref(bytes);
        }
    }
    if (!done) {
        return make_error(take_error(error));
    }
    result.status = status();
    return result;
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

Result<ProcessOutput> run_process(const ProcessOptions& options) {
    auto process = Process::start(options);
    if (!process) {
        return std::move(process).error();
    }
    ProcessOutput result;
    result.output = process->read_all();
    result.status = process->wait();
    return result;
}

}  // namespace lectaria
