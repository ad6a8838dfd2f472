/*
 * Runs the fake engine as a child process and gives tests helpers for ports, environment variables
 * and the process table. The constructor writes the script, starts the child, reads the port it
 * reports and publishes that port through LECTARIA_TEST_OLLAMA_PORT. The log path handed to the
 * child is the file that requests() and bodies() parse later. The process scan reads /proc, so it
 * depends on Linux.
 */
#include "support/fake_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lectaria::testing {

namespace fs = std::filesystem;
using nlohmann::json;

FakeEngine::FakeEngine(const json& script) {
    write_file(folder_ / "script.json", script.dump());
    // Created empty, so requests() has a file to read before the first request arrives.
    write_file(folder_ / "requests.log", "");
    auto started =
        Process::start({.argv = {LECTARIA_FAKE_OLLAMA, "--port", "0", "--script", (folder_ / "script.json").string(),
                                 "--log", (folder_ / "requests.log").string()}});
    if (!started) {
        throw std::runtime_error("fake engine did not start: " + started.error().text);
    }
    process_.emplace(std::move(*started));
    // Port 0 leaves the choice to the child, so its first output line must be the number; reading
    // it also blocks until the child has got that far.
    const auto line = process_->read_line();
    if (!line) {
        throw std::runtime_error("fake engine did not report its port");
    }
    port_ = static_cast<std::uint16_t>(std::stoi(*line));
    point_engine_at(port_);
}

FakeEngine::~FakeEngine() {
    process_->kill();
    process_->wait();
}

std::vector<json> FakeEngine::requests() const {
    std::vector<json> requests;
    std::istringstream lines(read_file(folder_ / "requests.log"));
    for (std::string line; std::getline(lines, line);) {
        requests.push_back(json::parse(line));
    }
    return requests;
}

std::vector<json> FakeEngine::bodies(const std::string& path) const {
    std::vector<json> bodies;
    for (const auto& request : requests()) {
        if (request.at("path") == path) {
            // The log holds each body as a string, so it is parsed a second time; a body that is
            // not JSON throws here.
            bodies.push_back(json::parse(request.at("body").get<std::string>()));
        }
    }
    return bodies;
}

void point_engine_at(std::uint16_t port) { ::setenv("LECTARIA_TEST_OLLAMA_PORT", std::to_string(port).c_str(), 1); }

std::uint16_t closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The zeroed sin_port asks bind for any free port, which getsockname then writes back into
    // address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // Copied, because a later setenv may invalidate the pointer from getenv. An unset variable
        // leaves saved_ empty, which the destructor turns into unsetenv.
        saved_ = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (saved_) {
        ::setenv(name_, saved_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

std::string fake_engine_command(std::uint16_t port, const fs::path& script, const fs::path& log) {
    return std::string("'") + LECTARIA_FAKE_OLLAMA + "' --port " + std::to_string(port) + " --script '" +
           script.string() + "' --log '" + log.string() + "'";
}

std::vector<ChildProcess> child_processes() {
    std::vector<ChildProcess> children;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // A process may end between the listing and the read, and entries such as /proc/meminfo
        // have no stat below them; both are skipped.
        if (!stat || !std::getline(stat, text)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const auto open = text.find('(');
        // With "42 (a) b) S 7" the last bracket ends the name, giving name "a) b", state S and
        // parent 7.
        const auto close = text.rfind(')');
        std::istringstream fields(text.substr(close + 1));
        std::string state;
        std::string parent;
        fields >> state >> parent;
        if (parent == self && !state.empty()) {
            children.push_back(
                {std::stoi(entry.path().filename().string()), text.substr(open + 1, close - open - 1), state[0]});
        }
    }
    return children;
}

std::vector<int> zombie_children() {
    std::vector<int> zombies;
    for (const auto& child : child_processes()) {
        if (child.state == 'Z') {
            zombies.push_back(child.pid);
        }
    }
    return zombies;
}

bool process_exists(int pid) { return fs::exists("/proc/" + std::to_string(pid)); }

}  // namespace lectaria::testing
