#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/shell_handle.h"
#include "dispatch/verse_input.h"
#include "tts/tts_state.h"

namespace lectaria {

// What a player thread shares with the commands, and which reading it plays.
struct PlayerLink {
    SharedFlag stop_requested;
    SharedFlag paused_flag;
    SharedFlag reading_flag;
    SharedSlot playback_process;
    SharedSlot synthesis_process;
    std::shared_ptr<std::atomic<std::int64_t>> jump_to_verse;
    std::shared_ptr<std::atomic<std::uint64_t>> reading_generation;
    std::uint64_t generation = 0;
    std::shared_ptr<ReadingEnd> end;

    static PlayerLink of(const TtsState& tts, std::uint64_t generation, std::shared_ptr<ReadingEnd> end);
    // A newer reading has started: this player must leave its files and flags alone.
    bool replaced() const { return reading_generation->load() != generation; }
    bool must_end() const { return stop_requested->load() || replaced(); }
};

// Reads the pieces one after another.
void run_chunk_player(const std::vector<std::string>& pieces, const std::string& voice, float rate,
                      const PlayerLink& link);
// Reads the verses one after another, telling the page which one it reads
// through "tts-verse-playing"; follows skip_verse jumps and pauses.
void run_verse_player(const std::vector<VerseInput>& verses, const std::string& voice, float rate,
                      const PlayerLink& link, const ShellHandle& shell);

}  // namespace lectaria
