#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/result.h"
#include "tts/tts_state.h"

namespace lectaria {

inline constexpr float kDefaultRate = 175.0F;

// A piece's audio is well under 10 MB; a file that reaches this is no piece's
// audio. curl is told so, and the kernel holds every request to the voice
// server to it, whatever the server sends.
inline constexpr std::uint64_t kMaxPieceAudio = 33554432;
inline constexpr const char* kAudioOverBoundText = "the voice server's audio reached 32 MB, far more than a piece has";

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

// How a request to the voice server for a piece's audio runs: quiet, and
// never writing a file of kMaxPieceAudio bytes. ("say" gets no such limit: the
// system voice sizes a shared memory file of its sound server far beyond it.)
ProcessOptions audio_request_options(std::vector<std::string> argv);

// Runs one synthesis program to its end: how it ended, or why it never ran.
using SynthesisRunner = std::function<Result<ExitStatus>(ProcessOptions options)>;

// Whether the file reached kMaxPieceAudio; such a file is removed.
bool remove_if_over_audio_bound(const std::string& file);

// Writes the piece's audio file into the chunk folder with the engine,
// running the program through `run`; its path, or why there is none.
Result<std::string> synthesize_chunk(const std::string& text, const std::string& voice, std::size_t index, float rate,
                                     const VoiceEngine& engine, const SynthesisRunner& run);

}  // namespace lectaria
