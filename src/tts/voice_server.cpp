#include "tts/voice_server.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/curl_program.h"
#include "platform/diagnostics.h"
#include "platform/program_end.h"
#include "platform/tcp_probe.h"
#include "platform/unicode_text.h"
#include "tts/quiet_run.h"
#include "tts/tts_folders.h"
#include "tts/voice_port.h"
#include "tts/voice_server_script.h"

namespace lectaria {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Output of a curl run that ended with status 0; nothing otherwise.
std::optional<std::string> curl_output(const std::vector<std::string>& arguments) {
    auto finished = run_curl(arguments, kMaxVoiceReply);
    if (!finished || !finished->succeeded()) {
        return std::nullopt;
    }
    return std::move(finished->output);
}

// What only our voice server answers on "/health": a foreign service that
// happens to listen on the port must never pass for it.
bool is_voice_server_health(const std::string& body) {
    const std::string text = decode_lossy(body);
    return text.find("\"engine\"") != std::string::npos && text.find("\"piper\"") != std::string::npos;
}

bool health_answers(const std::string& url, int max_seconds) {
    const auto body =
        curl_output({"-s", "-f", "--connect-timeout", "1", "--max-time", std::to_string(max_seconds), url});
    return body && is_voice_server_health(*body);
}

std::uint16_t free_port() {
    const std::uint16_t first = first_voice_port();
    if (piper_health_strict()) {
        return first;
    }
    for (std::uint16_t port = first; port < first + kVoicePortCount; ++port) {
        if (!tcp_probe_loopback(port, 300ms)) {
            return port;
        }
    }
    return first;
}

}  // namespace

std::string voice_server_url(std::uint16_t port, const std::string& path) {
    return "http://localhost:" + std::to_string(port) + path;
}

bool venv_has_piper() {
    const auto python = voice_env_python();
    return python && ran_to_success({*python, "-c", "import piper"}, 30s);
}

bool piper_health_strict() {
    return health_answers("http://127.0.0.1:" + std::to_string(first_voice_port()) + "/health", 2);
}

bool piper_server_running(std::uint16_t port, int max_seconds) {
    // A server that accepts and never answers must not hold the caller.
    return health_answers(voice_server_url(port, "/health"), max_seconds);
}

std::optional<Process> spawn_piper_server(const PortChoice& chosen) {
    // Only the environment's own interpreter, by absolute path under the
    // user's own home: never a "python3" that happens to lie in the working folder.
    const auto python = voice_env_python();
    const auto script = find_server_script();
    if (!script || !python) {
        write_diagnostic("[tts] Piper server.py not found or python missing");
        return std::nullopt;
    }
    const std::string script_text = decode_lossy(script->string());
    const std::string model_folder =
        script->has_parent_path() ? decode_lossy((script->parent_path() / "models").string()) : std::string();

    const std::uint16_t port = free_port();
    chosen(port);
    write_diagnostic("[tts] Starting Piper server on port " + std::to_string(port));

    ProcessOptions options;
    options.argv = {*python, script_text};
    options.environment = {{"TTS_PORT", std::to_string(port)}, {"MODEL_DIR", model_folder}};
    options.capture_output = false;
    // A server: no time limit; the read-aloud clean-ups and the program's end stop it.
    auto child = Process::start(options);
    if (!child) {
        return std::nullopt;
    }
    return std::move(*child);
}

bool start_server_into_slot(ProcessSlot& server, std::mutex& starting, const PortChoice& chosen) {
    std::lock_guard<std::mutex> one_start(starting);
    if (slot_child_running(server)) {
        return true;
    }
    auto child = spawn_piper_server(chosen);
    if (!child) {
        return false;
    }
    (void)store_in_slot(server, std::move(*child));
    return true;
}

bool start_piper_and_wait(TtsState& tts, std::chrono::steady_clock::time_point deadline) {
    if (!tts.start_server()) {
        return false;
    }
    // Every check counts against the one deadline: a server that accepts and
    // never answers cannot stretch the wait by its checks' time-outs.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!pause_unless_ending(500ms)) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 1) {
            return false;
        }
        if (piper_server_running(tts.piper_port(), static_cast<int>(std::min<std::int64_t>(left.count(), 2)))) {
            return true;
        }
    }
    return false;
}

}  // namespace lectaria
