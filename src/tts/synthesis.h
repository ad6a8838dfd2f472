#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tts/tts_state.h"

namespace lectaria {

inline constexpr float kDefaultRate = 175.0F;

// Chooses the engine: the voice server when one answers (or can be started), else "say".
void choose_engine(TtsState& tts);

// The rate as "say" takes it: whole words per minute within 50..500.
int say_rate(float rate);
// The speed handed to the player with "-r": "1.00" when "say" has applied
// the rate already, otherwise rate / 175 with two decimals.
std::string playback_speed_text(float rate, bool use_say);

// The curl command line that asks the voice server on `port` for one piece's
// audio, written to `file`.
std::vector<std::string> synthesize_request(std::uint16_t port, const char* connect_timeout, const std::string& text,
                                            const std::string& voice, const std::string& file);

// Runs one synthesis program to its end: whether it started and exited with status 0.
using SynthesisRunner = std::function<bool(std::vector<std::string> argv)>;

// Writes the piece's audio file into the chunk folder with the engine,
// running the program through `run`; its path, or nothing when synthesis failed.
std::optional<std::string> synthesize_chunk(const std::string& text, const std::string& voice, std::size_t index,
                                            float rate, const VoiceEngine& engine, const SynthesisRunner& run);

}  // namespace lectaria
