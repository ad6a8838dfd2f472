#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "tts/tts_state.h"

namespace lectaria {

// Sends the text's first piece to the voice server ahead of a reading.
Status prefetch_audio(const std::string& text, const std::optional<std::string>& voice, TtsState& tts);
// The prefetched first piece, or a reading's, has arrived (more than 1024 bytes).
bool is_prefetch_ready();
// The voices to choose from: the server's on `piper_port`, else the system voices "say" knows.
Result<nlohmann::json> list_voices(std::uint16_t piper_port);
// {"server_running", "status", "venv_ready"}
nlohmann::json tts_status(std::uint16_t piper_port);

}  // namespace lectaria
