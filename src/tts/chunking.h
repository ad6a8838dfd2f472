#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lectaria {

inline constexpr const char* DEFAULT_VOICE = "en_US-lessac-high";

// Sentence-sized pieces, trimmed, in text order: a piece ends at ".", "!",
// "?" or ";" once it holds 11 bytes or more.
std::vector<std::string> split_into_chunks(const std::string& text);

// 1 to 64 bytes of letters, digits, "-" and "_": a voice id the server may get.
bool is_valid_tts_voice(const std::string& voice);
// 1 to 64 bytes of letters and digits only: a voice name "say" may get.
bool is_say_voice_name(const std::string& voice);

// The given voice when it passes is_valid_tts_voice, else DEFAULT_VOICE.
std::string chosen_voice(const std::optional<std::string>& voice);

}  // namespace lectaria
