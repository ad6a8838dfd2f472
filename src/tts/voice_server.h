#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tts/tts_state.h"

namespace lectaria {

// The most the program reads of a voice server's answer to "/health" or
// "/voices"; a longer one counts as no answer.
inline constexpr std::size_t kMaxVoiceReply = 1048576;

// "http://localhost:<port><path>": the voice server by host name.
std::string voice_server_url(std::uint16_t port, const std::string& path);

// The environment's interpreter imports the voice package.
bool venv_has_piper();
// A voice server answers on the first voice port (8095) and names the "piper" engine.
bool piper_health_strict();
// Our voice server answers "/health" on the port (naming the "piper" engine,
// like the strict check) within the time-out.
bool piper_server_running(std::uint16_t port, int max_seconds = 2);

// Told the port a voice server is started on, before it starts.
using PortChoice = std::function<void(std::uint16_t port)>;
// Starts the voice server with the environment's interpreter on a free port,
// which `chosen` is told. Nothing when it cannot be started.
std::optional<Process> spawn_piper_server(const PortChoice& chosen);
// Starts a voice server into the slot unless the child there still runs;
// whether a server child is in the slot afterwards.
bool start_server_into_slot(ProcessSlot& server, std::mutex& starting, const PortChoice& chosen);
// Starts a server and waits for it to answer, until the deadline at the latest.
bool start_piper_and_wait(TtsState& tts, std::chrono::steady_clock::time_point deadline);

}  // namespace lectaria
