#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "dispatch/shell_handle.h"
#include "platform/result.h"
#include "tts/tts_state.h"

namespace lectaria {

// "xcode-select -p" succeeds: what the voice environment needs is installed.
bool command_line_tools_present();

// The progress ticker's time: its pause between ticks and the time it reads.
// Tests hand in a clock that moves faster than the real one.
struct TickerClock {
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<std::chrono::steady_clock::time_point()> now;
};
// The real clock: the ticker sleeps its pauses.
TickerClock real_ticker_clock();

// Starts the set-up thread (or only the server, when the environment is good).
Result<nlohmann::json> setup_enhanced_voices(TtsState& tts, const ShellHandle& shell, const TickerClock& clock);
nlohmann::json enhanced_voices_status(std::uint16_t piper_port);
Result<nlohmann::json> install_command_line_tools();

// Creates the voice environment and installs the voice packages into it,
// sending "tts-setup-progress" events; success or the failure text.
Status run_enhanced_voice_setup(const ShellHandle& shell, const TickerClock& clock);

// The progress ticker: every 3 seconds, while no more than 45 seconds have
// passed, an "installing" event with the percent for the time passed.
void run_setup_progress_ticker(const ShellHandle& shell, const TickerClock& clock);
// 15 + 70 × t / 45, t in seconds, truncated and saturated to 32 bits unsigned.
std::uint32_t ticker_percent(double seconds);

}  // namespace lectaria
