#include "tts_sandbox.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tts/tts_state.h"

namespace lectaria::testing {

namespace fs = std::filesystem;

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string program_path(const char* name) {
    g_autofree char* found = g_find_program_in_path(name);
    if (found == nullptr) {
        throw std::runtime_error(std::string("missing program ") + name);
    }
    return found;
}

// Threads of this program started with std::thread: they carry the program's
// own name, where GLib names its workers.
std::set<std::string> unnamed_helper_threads() {
    const std::string program = read_file("/proc/self/comm");
    const std::string main_thread = std::to_string(getpid());
    std::set<std::string> threads;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() != main_thread && read_file(task.path() / "comm") == program) {
            threads.insert(task.path().filename());
        }
    }
    return threads;
}

}  // namespace

std::string TtsSandbox::real_python() {
    return fs::exists("/usr/bin/python3") ? std::string("/usr/bin/python3") : program_path("python3");
}

fs::path TtsSandbox::fakes_folder() { return fs::path(LECTARIA_SOURCE_DIR) / "tests/tts/fakes"; }

TtsSandbox::TtsSandbox() {
    for (const char* name : {"HOME", "PATH", "LECTARIA_TEST_CHUNK_DIR"}) {
        const char* value = std::getenv(name);
        saved_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    fs::create_directories(home());
    fs::create_directories(bin());
    install("say", "say.py");
    install("afplay", "afplay.py");
    install("curl", "curl.py");
    install("pkill", "recorder.py");
    install("xcode-select", "recorder.py");
    install("python3", "python3.py");
    install(".venv_python", "venv_python.py");
    install(".pip", "pip.py");
    g_setenv("HOME", home().c_str(), TRUE);
    g_setenv("PATH", (bin().string() + ":" + std::getenv("PATH")).c_str(), TRUE);
    g_setenv("LECTARIA_TEST_CHUNK_DIR", chunks().c_str(), TRUE);

    // A bound socket that never listens: connections to its port are refused.
    closed_socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(closed_socket_, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(closed_socket_, reinterpret_cast<sockaddr*>(&address), &length);
    closed_port_ = ntohs(address.sin_port);
    PIPER_PORT = closed_port_;
    USE_SAY = true;

    // ThreadSanitizer starts a helper of its own, named like the program, with
    // the first thread: one started and ended here makes it part of what was
    // there before the test.
    std::thread([] {}).join();
    threads_before_ = unnamed_helper_threads();
}

TtsSandbox::~TtsSandbox() {
    // Players and set-ups read HOME, PATH and the chunk folder's setting until
    // their very end: restoring them underneath a running one races its getenv.
    EXPECT_TRUE(eventually([&] { return unnamed_helper_threads() == threads_before_; }))
        << "a read-aloud thread is still running after the test";
    close(closed_socket_);
    for (const auto& [name, value] : saved_environment_) {
        if (value) {
            g_setenv(name.c_str(), value->c_str(), TRUE);
        } else {
            g_unsetenv(name.c_str());
        }
    }
}

void TtsSandbox::install(const std::string& name, const std::string& fake) const {
    std::ifstream in(fakes_folder() / fake);
    std::ostringstream text;
    text << in.rdbuf();
    std::string script = replace_all(text.str(), "@PYTHON@", real_python());
    script = replace_all(script, "@ROOT@", root().string());
    script = replace_all(script, "@CURL@", program_path("curl"));
    script = replace_all(script, "@FAKES@", fakes_folder().string());
    const fs::path path = bin() / name;
    write_file(path, script);
    fs::permissions(path, fs::perms::owner_all);
}

void TtsSandbox::control(const std::string& name, const std::string& text) const { write_file(root() / name, text); }

std::vector<nlohmann::json> TtsSandbox::log(const std::string& name) const {
    return log_file(root() / (name + ".log"));
}

std::vector<nlohmann::json> TtsSandbox::log_file(const fs::path& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

void TtsSandbox::make_voice_env(bool with_piper) const {
    const fs::path folder = home() / ".lectaria/piper-env/bin";
    fs::create_directories(folder);
    fs::copy_file(bin() / ".venv_python", folder / "python", fs::copy_options::overwrite_existing);
    fs::copy_file(bin() / ".pip", folder / "pip", fs::copy_options::overwrite_existing);
    if (with_piper) {
        control("piper-installed");
    }
}

void RecordingSink::emit(const std::string& event, const nlohmann::json& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.emplace_back(event, payload);
}

std::vector<nlohmann::json> RecordingSink::payloads(const std::string& event) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<nlohmann::json> found;
    for (const auto& [name, payload] : events_) {
        if (name == event) {
            found.push_back(payload);
        }
    }
    return found;
}

std::vector<int> processes_matching(const std::string& text) {
    std::vector<int> found;
    auto result = run_process({{"pgrep", "-f", "--", text}, {}, true, false});
    if (result) {
        std::istringstream lines(result->output);
        for (int pid = 0; lines >> pid;) {
            found.push_back(pid);
        }
    }
    return found;
}

std::vector<int> own_children() {
    std::vector<int> found;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        std::string parent;
        fields >> state >> parent;
        if (parent == self) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

FakeVoiceServer::FakeVoiceServer(ServerSettings environment)
    : process_([&] {
          environment.emplace("TTS_PORT", "0");
          auto started =
              Process::start({{TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
                              environment,
                              true,
                              false});
          if (!started) {
              throw std::runtime_error(started.error().text);
          }
          return std::move(*started);
      }()) {
    const auto line = process_.read_line();
    if (!line || line->rfind("port ", 0) != 0) {
        throw std::runtime_error("the fake voice server did not start");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
}

}  // namespace lectaria::testing

namespace lectaria::testing {

FakeVoiceServer::~FakeVoiceServer() {
    process_.kill();
    process_.wait();
}

}  // namespace lectaria::testing
