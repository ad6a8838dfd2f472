/*
 * The read commands return once a player thread is started, without waiting for playback; the
 * remaining functions act on or report the reading through the same TtsState.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/shell_handle.h"
#include "dispatch/verse_input.h"
#include "platform/result.h"
#include "tts/tts_state.h"

namespace lectaria {

Status read_aloud(const std::string& text, std::optional<float> rate, const std::optional<std::string>& voice,
                  TtsState& tts);
Status read_aloud_verses(const std::vector<VerseInput>& verses, std::optional<float> rate,
                         const std::optional<std::string>& voice, TtsState& tts, const ShellHandle& shell);
Status pause_reading(TtsState& tts);
void resume_reading(TtsState& tts);
// `index` counts from 0, and the verse player caps it at the last verse: of five verses, 9 becomes
// 4.
Status skip_verse(std::int64_t index, TtsState& tts);
Status stop_reading(TtsState& tts);
// {"paused": bool, "playing": bool}
nlohmann::json is_reading(const TtsState& tts);

}  // namespace lectaria
