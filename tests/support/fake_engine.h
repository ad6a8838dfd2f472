#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_folder.h"

namespace lectaria::testing {

// Our fake AI engine (tests/fakes/fake_ollama) on a free loopback port, with
// the program under test pointed at it. The script maps request paths to
// answers (see the fake's own comment); every request it received can be read back.
class FakeEngine {
public:
    explicit FakeEngine(const nlohmann::json& script);
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    std::uint16_t port() const { return port_; }
    // {method, path, headers, body} per request, in arrival order.
    std::vector<nlohmann::json> requests() const;
    // The request bodies sent to `path`, parsed as JSON.
    std::vector<nlohmann::json> bodies(const std::string& path) const;

private:
    TempFolder folder_;
    std::optional<Process> process_;
    std::uint16_t port_ = 0;
};

// The program under test talks to this port from now on.
void point_engine_at(std::uint16_t port);
// A loopback port that nothing listens on (just freed).
std::uint16_t closed_port();

// A test whose program talks to our fake engine, which only a test build
// allows. It starts with nothing listening on the engine port.
template <typename Base = ::testing::Test>
class EngineTest : public Base {
protected:
    void SetUp() override {
#ifndef LECTARIA_TEST_BUILD
        GTEST_SKIP() << "the fake engine needs a test build (-DLECTARIA_TEST_BUILD=ON)";
#endif
        point_engine_at(closed_port());
    }
};

// Sets an environment variable until the end of its scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Starts the fake engine program as `ollama serve` would run, for the start command.
std::string fake_engine_command(std::uint16_t port, const std::filesystem::path& script,
                                const std::filesystem::path& log);

struct ChildProcess {
    int pid;
    std::string name;  // the program's name as the kernel keeps it
    char state;        // 'Z' for a child that ended and was not reaped
};
std::vector<ChildProcess> child_processes();
// Children of this process that have ended but were not reaped.
std::vector<int> zombie_children();
// A gate for the fake's "wait_for_file": a path that does not exist yet, and opening it.
class Gate {
public:
    std::string path() const { return (folder_ / "open").string(); }
    void open() const { write_file(folder_ / "open", ""); }

private:
    TempFolder folder_;
};
// Whether a process with that id still exists (a zombie counts).
bool process_exists(int pid);

}  // namespace lectaria::testing
