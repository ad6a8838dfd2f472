/*
 * Gives each read-aloud test its own small world: folders, fake programs, ports and environment
 * variables, all undone afterwards. The sandbox's constructor saves the environment, installs the
 * fakes, redirects the variables and lastly notes which helper threads exist; its destructor waits
 * until only those are left before it restores anything. Environment and threads belong to the
 * whole process, so sandboxes must not overlap. The rest records events, lists processes and runs
 * a fake voice server as a child process.
 */
#include "tts_sandbox.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tts/tts_state.h"
#include "tts/voice_port.h"

namespace lectaria::testing {

namespace fs = std::filesystem;

namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again: "a" to "aa" turns "ab" into "aab". An empty pattern would never end.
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
    // The return value copies the text before g_autofree releases it.
    return found;
}

// Threads of this program started with std::thread: they carry the program's
// own name, where GLib names its workers.
std::set<std::string> unnamed_helper_threads() {
    // A new thread inherits its creator's name, so the helpers match the name read here. The main
    // thread is left out by its id, which equals the process id.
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

// The port is released again at once, so the answer holds only for that moment; the slot's claim
// is what keeps other tests away.
bool bindable(std::uint16_t port) {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return free;
}

// Slots of ten ports from 20000 on, below the ports the system hands out to
// outgoing connections.
constexpr int kFirstSlotPort = 20000;
// 1200 slots of ten cover ports 20000 to 31999, just under 32768, where Linux by default begins
// its outgoing range.
constexpr int kPortSlots = 1200;

}  // namespace

VoicePorts::VoicePorts() {
    // A slot is claimed by an abstract socket name, which is unique in the
    // network namespace the tests share and given back when the process ends.
    std::random_device random;
    // A random start spreads parallel test processes over the slots; the modulo wraps round, so
    // each slot is tried once.
    const int start = static_cast<int>(random() % kPortSlots);
    for (int i = 0; i < kPortSlots; ++i) {
        const int slot = (start + i) % kPortSlots;
        claim_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        const std::string text = "lectaria-test-voice-ports-" + std::to_string(slot);
        // The byte before the text stays zero, which on Linux makes the name abstract: no file is
        // created.
        std::memcpy(name.sun_path + 1, text.data(), text.size());
        // The length ends right after the text, because in an abstract name trailing zero bytes
        // would count as part of it.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
        // With ten ports to a slot, slot 3 begins at 20030.
        first_ = static_cast<std::uint16_t>(kFirstSlotPort + kVoicePortCount * slot);
        if (bind(claim_, reinterpret_cast<sockaddr*>(&name), length) == 0) {
            bool free = true;
            // The claim binds only programs that use these names; any other may hold one of the
            // ports, so each is tried.
            for (std::uint16_t port = first_; free && port < first_ + kVoicePortCount; ++port) {
                free = bindable(port);
            }
            if (free) {
                // The socket stays open on success, since closing it would give up the claim.
                return;
            }
        }
        // Reached when the name is taken and when a port is busy, so no socket is left open before
        // the next slot.
        close(claim_);
    }
    throw std::runtime_error("no ten free loopback ports for the voice server");
}

VoicePorts::~VoicePorts() { close(claim_); }

std::string TtsSandbox::real_python() {
    // The fixed path comes first because a search of PATH inside a sandbox would find the fake
    // python3.
    return fs::exists("/usr/bin/python3") ? std::string("/usr/bin/python3") : program_path("python3");
}

fs::path TtsSandbox::fakes_folder() { return fs::path(LECTARIA_SOURCE_DIR) / "tests/tts/fakes"; }

TtsSandbox::TtsSandbox() {
    for (const char* name : {"HOME", "PATH", "XDG_RUNTIME_DIR", "LECTARIA_TEST_CHUNK_DIR",
                             "LECTARIA_TEST_SERVER_SCRIPT", "LECTARIA_TEST_VOICE_PORT"}) {
        const char* value = std::getenv(name);
        // The value is copied, as later changes to the environment may invalidate getenv's
        // pointer. A variable that was not set is kept as nullopt, so that it is later removed and
        // not set to empty text.
        saved_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    fs::create_directories(home());
    fs::create_directories(bin());
    // The fakes are installed while PATH is still the old one: install looks up the real curl
    // there, and later it would find the fake, which would then call itself.
    install("say", "say.py");
    install("afplay", "afplay.py");
    install("curl", "curl.py");
    install("pkill", "recorder.py");
    install("xcode-select", "recorder.py");
    install("python3", "python3.py");
    // The names with a dot are only templates, which make_voice_env copies into the voice
    // environment.
    install(".venv_python", "venv_python.py");
    install(".pip", "pip.py");
    g_setenv("HOME", home().c_str(), TRUE);
    // The old PATH stays behind the fakes, so programs without a fake are still found.
    g_setenv("PATH", (bin().string() + ":" + std::getenv("PATH")).c_str(), TRUE);
    g_setenv("LECTARIA_TEST_CHUNK_DIR", chunks().c_str(), TRUE);
    fs::create_directories(server_script().parent_path());
    write_file(server_script(), "# The voice server script; the fake interpreter never reads it.\n");
    g_setenv("LECTARIA_TEST_SERVER_SCRIPT", server_script().c_str(), TRUE);

    // A bound socket that never listens: connections to its port are refused.
    closed_socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the system pick a free one, which getsockname then reads
    // back.
    bind(closed_socket_, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(closed_socket_, reinterpret_cast<sockaddr*>(&address), &length);
    closed_port_ = ntohs(address.sin_port);
    g_setenv("LECTARIA_TEST_VOICE_PORT", std::to_string(voice_ports_.first()).c_str(), TRUE);

    // ThreadSanitizer starts a helper of its own, named like the program, with
    // the first thread: one started and ended here makes it part of what was
    // there before the test.
    std::thread([] {}).join();
    // Taken last, so that threads which exist before the test's own work are not waited for at the
    // end.
    threads_before_ = unnamed_helper_threads();
}

TtsSandbox::~TtsSandbox() {
    // Players and set-ups read HOME, PATH and the chunk folder's settings until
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
    // The fakes are templates: their placeholders become this machine's interpreter, the real curl
    // and this sandbox's folders.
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

// A missing file gives an empty list, which means the fake has not run; a line that is not JSON
// throws.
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
    // Overwriting lets a test call this again, for example to add the voice package later.
    fs::copy_file(bin() / ".venv_python", folder / "python", fs::copy_options::overwrite_existing);
    fs::copy_file(bin() / ".pip", folder / "pip", fs::copy_options::overwrite_existing);
    if (with_piper) {
        // An empty control file marks the package as installed. Calling again with false does not
        // remove it.
        control("piper-installed");
    }
}

void RecordingSink::emit(const std::string& event, const nlohmann::json& payload) {
    // Events may come from player threads while the test reads, so both sides take the lock and
    // payloads returns copies.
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
    // pgrep reads the text as a regular expression, and "--" lets it begin with a dash.
    auto result = run_process({.argv = {"pgrep", "-f", "--", text}});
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
        // In /proc only the entries made of digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The second field is the program's name in parentheses and may itself hold spaces or ")",
        // so the last ")" counts: "42 (a) b) S 7" leaves "S 7", state and parent. A process that
        // ended meanwhile gives an empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        std::string parent;
        fields >> state >> parent;
        // The state is not looked at, so a child that has ended but was not waited for is listed
        // too.
        if (parent == self) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

FakeVoiceServer::FakeVoiceServer(ServerSettings environment)
    : process_([&] {
          // emplace leaves a port the caller chose as it is; otherwise "0" is passed.
          environment.emplace("TTS_PORT", "0");
          auto started = Process::start(
              {.argv = {TtsSandbox::real_python(), (TtsSandbox::fakes_folder() / "voice_server.py").string()},
               .environment = environment});
          if (!started) {
              throw std::runtime_error(started.error().text);
          }
          return std::move(*started);
      }()) {
    // Blocks until the server has printed its port, so a finished constructor means the port is
    // known: "port 41234" gives 41234.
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
    // Waiting reaps the killed child; otherwise own_children would still list it.
    process_.wait();
}

}  // namespace lectaria::testing
