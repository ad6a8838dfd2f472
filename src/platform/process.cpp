#include "platform/process.h"

#include <gio/gio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/program_end.h"

namespace lectaria {

namespace {

std::string error_text(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

// Runs in the child between fork and exec: a group of its own, which a kill
// ends whole, grandchildren included, and the file size limit when one is given.
void set_up_child(gpointer max_file_size) {
    setpgid(0, 0);
    if (max_file_size != nullptr) {
        const auto bytes = static_cast<rlim_t>(*static_cast<const std::uint64_t*>(max_file_size));
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// Whole numbers only: the text never depends on the locale's decimal mark.
std::string duration_text(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " seconds";
    }
    return std::to_string(duration.count()) + " milliseconds";
}

}  // namespace

Result<Process> Process::start(const ProcessOptions& options) {
    if (options.argv.empty()) {
        return make_error("No program given");
    }
    if (!may_start_children()) {
        return make_error(options.argv.front() + " was not started: the program is ending");
    }
    int flags = G_SUBPROCESS_FLAGS_NONE;
    if (options.capture_output) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_PIPE;
        flags |= options.separate_error   ? G_SUBPROCESS_FLAGS_STDERR_PIPE
                 : options.discard_stderr ? G_SUBPROCESS_FLAGS_STDERR_SILENCE
                                          : G_SUBPROCESS_FLAGS_STDERR_MERGE;
    } else if (!options.inherit_output) {
        flags |= G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE;
    }
    if (options.pipe_stdin) {
        flags |= G_SUBPROCESS_FLAGS_STDIN_PIPE;
    }
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(flags));
    // The spawn below returns after the exec, so the limit outlives its reading in the child.
    const std::uint64_t* max_file_size = options.max_file_size ? &*options.max_file_size : nullptr;
    g_subprocess_launcher_set_child_setup(launcher, set_up_child, const_cast<std::uint64_t*>(max_file_size), nullptr);
    for (const auto& [name, value] : options.environment) {
        g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
    }
    std::vector<const char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (const auto& arg : options.argv) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    if (child == nullptr) {
        return make_error(error_text(error));
    }
    return Process(child, options);
}

Process::Process(GSubprocess* process, const ProcessOptions& options)
    : process_(process),
      live_(track_live_child(process, options.time_limit, options.outlives_program)),
      program_(std::filesystem::path(options.argv.front()).filename().string()),
      time_limit_(options.time_limit) {
    if (const char* id = g_subprocess_get_identifier(process)) {
        pid_ = std::atoi(id);
    }
    // Started by a worker just as the program began to end: the end's sweep may have missed it.
    if (!may_start_children()) {
        live_->end(EndedBy::ProgramEnd);
    }
    if (GInputStream* stdout_pipe = g_subprocess_get_stdout_pipe(process)) {
        output_.reset(g_data_input_stream_new(stdout_pipe));
        g_data_input_stream_set_newline_type(output_.get(), G_DATA_STREAM_NEWLINE_TYPE_ANY);
    }
}

Process::Process(Process&& other) noexcept
    : process_(std::move(other.process_)),
      output_(std::move(other.output_)),
      live_(std::move(other.live_)),
      program_(std::move(other.program_)),
      time_limit_(other.time_limit_),
      pid_(std::exchange(other.pid_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    // The output stream reads the child's pipe: it goes before the child.
    output_ = std::move(other.output_);
    process_ = std::move(other.process_);
    live_ = std::move(other.live_);
    program_ = std::move(other.program_);
    time_limit_ = other.time_limit_;
    pid_ = std::exchange(other.pid_, 0);
    return *this;
}

// Members go in reverse order: the output stream before the child it reads.
Process::~Process() = default;

std::optional<std::string> Process::read_line() {
    if (output_ == nullptr) {
        return std::nullopt;
    }
    gsize length = 0;
    g_autofree char* line = g_data_input_stream_read_line(output_.get(), &length, live_->cancellable(), nullptr);
    if (line == nullptr) {
        return std::nullopt;
    }
    return std::string(line, length);
}

std::optional<std::string> Process::read_output_within(std::size_t limit) {
    std::string output;
    if (output_ == nullptr) {
        return output;
    }
    constexpr std::size_t kChunk = 65536;
    for (;;) {
        // Room for one more chunk, but never much past the limit: growth by
        // doubling would otherwise touch twice the limit for a reply just over it.
        if (output.capacity() - output.size() < kChunk) {
            output.reserve(std::min(std::max(2 * output.capacity(), output.size() + kChunk), limit + kChunk));
        }
        const std::size_t start = output.size();
        output.resize(start + kChunk);
        // Cancelled at the time limit even while a process that left the child's
        // group still holds the pipe open.
        const gssize got = g_input_stream_read(G_INPUT_STREAM(output_.get()), output.data() + start, kChunk,
                                               live_->cancellable(), nullptr);
        output.resize(start + static_cast<std::size_t>(std::max<gssize>(got, 0)));
        if (output.size() > limit) {
            return std::nullopt;
        }
        if (got <= 0) {
            return output;
        }
    }
}

Result<std::optional<std::string>> Process::read_line_within(std::size_t limit) {
    if (output_ == nullptr) {
        return std::optional<std::string>();
    }
    GBufferedInputStream* buffered = G_BUFFERED_INPUT_STREAM(output_.get());
    std::string line;
    bool any = false;
    bool too_long = false;
    for (;;) {
        gsize available = 0;
        const char* bytes = static_cast<const char*>(g_buffered_input_stream_peek_buffer(buffered, &available));
        if (available == 0) {
            if (g_buffered_input_stream_fill(buffered, -1, live_->cancellable(), nullptr) <= 0) {
                break;
            }
            continue;
        }
        any = true;
        const std::string_view seen(bytes, available);
        const std::size_t end = seen.find('\n');
        // An over-long line is only stepped over: none of it is kept. One byte
        // past the limit is held back for a carriage return that may end it.
        if (!too_long) {
            line.append(seen.substr(0, end));
            if (line.size() > limit + 1) {
                too_long = true;
                line.clear();
            }
        }
        g_input_stream_skip(G_INPUT_STREAM(buffered), end == std::string_view::npos ? available : end + 1,
                            live_->cancellable(), nullptr);
        if (end != std::string_view::npos) {
            break;
        }
    }
    if (!too_long && line.ends_with('\r')) {
        line.pop_back();
    }
    if (too_long || line.size() > limit) {
        return make_error("A line of output passed " + std::to_string(limit) + " bytes and was skipped");
    }
    return any ? std::optional<std::string>(std::move(line)) : std::nullopt;
}

Status Process::write_stdin(const std::string& bytes) {
    GOutputStream* input = process_ != nullptr ? g_subprocess_get_stdin_pipe(process_.get()) : nullptr;
    if (input == nullptr) {
        return make_error("The process has no input pipe");
    }
    g_autoptr(GError) error = nullptr;
    if (!g_output_stream_write_all(input, bytes.data(), bytes.size(), nullptr, nullptr, &error)) {
        return make_error(error_text(error));
    }
    return {};
}

void Process::close_stdin() {
    if (GOutputStream* input = process_ != nullptr ? g_subprocess_get_stdin_pipe(process_.get()) : nullptr) {
        g_output_stream_close(input, nullptr, nullptr);
    }
}

ExitStatus Process::status() const {
    ExitStatus status;
    GSubprocess* process = process_.get();
    if (g_subprocess_get_if_exited(process)) {
        status.exited_normally = true;
        status.code = g_subprocess_get_exit_status(process);
    } else if (g_subprocess_get_if_signaled(process)) {
        status.signal = g_subprocess_get_term_sig(process);
    }
    return status;
}

ExitStatus Process::wait() {
    if (process_ == nullptr) {
        return {};
    }
    g_subprocess_wait(process_.get(), nullptr, nullptr);
    return status();
}

Result<ProcessOutput> Process::communicate(std::string_view input) {
    if (process_ == nullptr) {
        return make_error("No process");
    }
    // The data stream may hold bytes it has already buffered: take them first.
    ProcessOutput result;
    if (output_ != nullptr) {
        gsize buffered = 0;
        const void* bytes = g_buffered_input_stream_peek_buffer(G_BUFFERED_INPUT_STREAM(output_.get()), &buffered);
        result.output.assign(static_cast<const char*>(bytes), buffered);
    }
    g_autoptr(GBytes) input_bytes =
        g_subprocess_get_stdin_pipe(process_.get()) != nullptr ? g_bytes_new(input.data(), input.size()) : nullptr;
    g_autoptr(GBytes) out = nullptr;
    g_autoptr(GBytes) err = nullptr;
    g_autoptr(GError) error = nullptr;
    // A child that ends without reading all its input fails the write; its exit
    // status still tells what happened, so the outcome is the status either way.
    g_subprocess_communicate(process_.get(), input_bytes, live_->cancellable(), &out, &err, &error);
    for (auto [bytes, into] : {std::pair{out, &result.output}, std::pair{err, &result.error}}) {
        if (bytes != nullptr) {
            gsize size = 0;
            const void* data = g_bytes_get_data(bytes, &size);
            into->append(static_cast<const char*>(data), size);
        }
    }
    result.status = wait();
    TRY(ended_in_time());
    return result;
}

Status Process::ended_in_time() const {
    switch (live_->ended_by()) {
        case EndedBy::TimeLimit:
            return make_error(program_ + " did not end within " + duration_text(*time_limit_) + " and was stopped");
        case EndedBy::ProgramEnd: return make_error(program_ + " was stopped: the program is ending");
        case EndedBy::Nobody:
        case EndedBy::Owner: break;
    }
    return {};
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
    if (g_subprocess_get_identifier(process_.get()) != nullptr) {
        return std::nullopt;
    }
    return status();
}

void Process::kill() {
    if (live_ != nullptr) {
        live_->end(EndedBy::Owner);
    }
}

Result<ProcessOutput> run_process(const ProcessOptions& options, std::string_view input) {
    auto process = TRY(Process::start(options));
    return process.communicate(input);
}

}  // namespace lectaria
