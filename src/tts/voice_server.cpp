#include "tts/voice_server.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/curl_program.h"
#include "platform/diagnostics.h"
#include "platform/executable_path.h"
#include "platform/program_end.h"
#include "platform/tcp_probe.h"
#include "platform/unicode_text.h"
#include "tts/quiet_run.h"
#include "tts/tts_folders.h"

namespace lectaria {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kPreferredPort = 8095;
constexpr std::uint16_t kLastPort = 8104;

// Output of a curl run that ended with status 0; nothing otherwise.
std::optional<std::string> curl_output(const std::vector<std::string>& arguments) {
    auto finished = run_curl(arguments);
    if (!finished || !finished->status.success()) {
        return std::nullopt;
    }
    return std::move(finished->output);
}

std::uint16_t free_port() {
    if (piper_health_strict()) {
        return kPreferredPort;
    }
    for (std::uint16_t port = kPreferredPort; port <= kLastPort; ++port) {
        if (!tcp_probe_loopback(port, 300ms)) {
            return port;
        }
    }
    return kPreferredPort;
}

}  // namespace

std::string voice_server_url(const std::string& path) {
    return "http://localhost:" + std::to_string(PIPER_PORT.load()) + path;
}

bool venv_has_piper() {
    const std::string python = voice_env_python();
    if (!something_at(python)) {
        return false;
    }
    return ran_to_success({python, "-c", "import piper"}, 30s);
}

bool piper_health_strict() {
    const auto body = curl_output({"-s", "-f", "--connect-timeout", "1", "--max-time", "2",
                                   "http://127.0.0.1:" + std::to_string(kPreferredPort) + "/health"});
    if (!body) {
        return false;
    }
    const std::string text = decode_lossy(*body);
    return text.find("\"engine\"") != std::string::npos && text.find("\"piper\"") != std::string::npos;
}

bool piper_server_running() {
    // A server that accepts and never answers must not hold the caller; an
    // error status is no answer.
    return curl_output({"-s", "-f", "--connect-timeout", "1", "--max-time", "3", voice_server_url("/health")})
        .has_value();
}

std::vector<std::string> server_script_candidates() {
    std::vector<std::string> candidates;
    const auto executable = executable_path();
    const fs::path folder = executable ? fs::path(*executable).parent_path() : fs::path();
    if (!folder.empty()) {
        candidates.push_back((folder / "../Resources" / "_up_/_up_/services/piper-tts/server.py").string());
        candidates.push_back((folder / "piper/server.py").string());
        candidates.push_back((folder / "services/piper-tts/server.py").string());
    }
    candidates.push_back(LECTARIA_SOURCE_SERVER_SCRIPT);
    candidates.push_back(home_dir_or_tmp() + "/.lectaria/piper/server.py");
    // Where `cmake --install` puts it, so an installed program finds its own.
    if (!folder.empty()) {
        candidates.push_back((folder / LECTARIA_SERVER_SCRIPT_FROM_BINDIR).lexically_normal().string());
    }
    return candidates;
}

std::optional<Process> spawn_piper_server() {
    // Only the environment's own interpreter, by absolute path: never a
    // "python3" that happens to lie in the working folder.
    std::error_code ignored;
    const std::string python = fs::absolute(voice_env_python(), ignored).string();
    std::optional<fs::path> script;
    for (const std::string& candidate : server_script_candidates()) {
        if (something_at(candidate)) {
            script = candidate;
            break;
        }
    }
    if (!script || !something_at(python)) {
        write_diagnostic("[tts] Piper server.py not found or python missing");
        return std::nullopt;
    }
    const std::string script_text = decode_lossy(script->string());
    const std::string model_folder =
        script->has_parent_path() ? decode_lossy((script->parent_path() / "models").string()) : std::string();

    const std::uint16_t port = free_port();
    PIPER_PORT = port;
    write_diagnostic("[tts] Starting Piper server on port " + std::to_string(port));

    ProcessOptions options;
    options.argv = {python, script_text};
    options.environment = {{"TTS_PORT", std::to_string(port)}, {"MODEL_DIR", model_folder}};
    options.capture_output = false;
    // A server: no time limit; the read-aloud clean-ups and the program's end stop it.
    auto child = Process::start(options);
    if (!child) {
        return std::nullopt;
    }
    return std::move(*child);
}

bool start_server_into_slot(ProcessSlot& server, std::mutex& starting) {
    std::lock_guard<std::mutex> one_start(starting);
    if (slot_child_running(server)) {
        return true;
    }
    auto child = spawn_piper_server();
    if (!child) {
        return false;
    }
    (void)store_in_slot(server, std::move(*child));
    return true;
}

bool start_piper_and_wait(TtsState& tts) {
    if (!start_server_into_slot(*tts.server_process, *tts.server_start)) {
        return false;
    }
    for (int attempt = 0; attempt < 20 && pause_unless_ending(500ms); ++attempt) {
        if (piper_server_running()) {
            return true;
        }
    }
    return false;
}

}  // namespace lectaria
