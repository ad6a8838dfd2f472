#pragma once

#include <string>
#include <vector>

#include "dispatch/shell_handle.h"
#include "dispatch/verse_input.h"
#include "tts/tts_state.h"

namespace lectaria {

// Reads the pieces one after another.
void run_chunk_player(const std::vector<std::string>& pieces, const std::string& voice, float rate,
                      const PlayerLink& link);
// Reads the verses one after another, telling the page which one it reads
// through "tts-verse-playing"; follows skip_verse jumps and pauses.
void run_verse_player(const std::vector<VerseInput>& verses, const std::string& voice, float rate,
                      const PlayerLink& link, const ShellHandle& shell);

}  // namespace lectaria
