#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/shell_handle.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_folder.h"

namespace lectaria::testing {

// Ten loopback ports of this process's own, free when claimed.
class VoicePorts {
public:
    VoicePorts();
    ~VoicePorts();
    VoicePorts(const VoicePorts&) = delete;
    VoicePorts& operator=(const VoicePorts&) = delete;
    std::uint16_t first() const { return first_; }

private:
    int claim_ = -1;
    std::uint16_t first_ = 0;
};

// A home folder, a chunk folder, a voice server script in the test build's own
// place, ten voice server ports (the program's from 8095 on:
// LECTARIA_TEST_VOICE_PORT) and a folder of fake programs first on PATH, for
// one test: "say", "afplay", "curl" (recording, then the real one), "pkill",
// "xcode-select" and "python3" (venv creation). Each fake records its
// arguments as JSON lines in <root>/<name>.log; control files in the root steer
// them (see tests/tts/fakes).
class TtsSandbox {
public:
    TtsSandbox();
    ~TtsSandbox();
    TtsSandbox(const TtsSandbox&) = delete;
    TtsSandbox& operator=(const TtsSandbox&) = delete;

    const std::filesystem::path& root() const { return folder_.path(); }
    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path chunks() const { return root() / "chunks"; }
    std::filesystem::path bin() const { return root() / "bin"; }
    std::filesystem::path server_script() const { return root() / "voice-server/server.py"; }

    void control(const std::string& name, const std::string& text = "") const;
    // The JSON lines a fake recorded.
    std::vector<nlohmann::json> log(const std::string& name) const;
    static std::vector<nlohmann::json> log_file(const std::filesystem::path& path);
    // A voice environment whose interpreter imports the voice package or not.
    void make_voice_env(bool with_piper) const;
    // A port where nothing listens.
    std::uint16_t closed_port() const { return closed_port_; }
    // The voice server's ports: the first (where nothing listens until a
    // server is started) and the nine after it.
    std::uint16_t voice_port(std::uint16_t offset = 0) const {
        return static_cast<std::uint16_t>(voice_ports_.first() + offset);
    }

    static std::string real_python();
    static std::filesystem::path fakes_folder();

private:
    void install(const std::string& name, const std::string& fake) const;

    TempFolder folder_;
    VoicePorts voice_ports_;
    int closed_socket_ = -1;
    std::uint16_t closed_port_ = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
    // The program's helper threads that were there before the test.
    std::set<std::string> threads_before_;
};

// Records every event.
class RecordingSink : public EventSink {
public:
    void emit(const std::string& event, const nlohmann::json& payload) override;
    std::vector<nlohmann::json> payloads(const std::string& event) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

// Processes whose command line contains the text (pgrep -f).
std::vector<int> processes_matching(const std::string& text);
// Child processes of this test process that have not been reaped.
std::vector<int> own_children();

using ServerSettings = std::map<std::string, std::string>;

// The fake voice server, on a port of its own; killed at the end.
class FakeVoiceServer {
public:
    explicit FakeVoiceServer(ServerSettings environment = {});
    ~FakeVoiceServer();
    FakeVoiceServer(const FakeVoiceServer&) = delete;
    FakeVoiceServer& operator=(const FakeVoiceServer&) = delete;
    std::uint16_t port() const { return port_; }

private:
    Process process_;
    std::uint16_t port_ = 0;
};

}  // namespace lectaria::testing
