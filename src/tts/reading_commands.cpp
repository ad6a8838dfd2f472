/*
 * Carries out the read-aloud commands on the shared TtsState. A read command first takes over with
 * hand_over, then chooses the engine, checks the programs and folder, and leaves playback to a
 * detached thread. That thread owns its text and settings and follows pause, skip and stop through
 * its PlayerLink.
 */
#include "tts/reading_commands.h"

#include <algorithm>

#include "platform/search_path.h"
#include "platform/thread_start.h"
#include "tts/chunking.h"
#include "tts/players.h"
#include "tts/synthesis.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"

namespace lectaria {

namespace {

// No rate gives 175, 20 becomes 50 and 900 becomes 500.
float playing_rate(std::optional<float> rate) { return std::clamp(rate.value_or(kDefaultRate), 50.0F, 500.0F); }

// Our "afplay" plays through sox, and our "say" speaks with espeak-ng and
// writes its file through sox: without them every piece would fail at once.
Status programs_present(const TtsState& tts) {
    // Depends on the engine, so choose_engine must have run before. With both programs missing,
    // the message names espeak-ng, which is checked first.
    std::vector<const char*> needed = {"sox"};
    if (tts.engine().use_say) {
        needed.insert(needed.begin(), "espeak-ng");
    }
    for (const char* program : needed) {
        if (!program_on_path(program)) {
            return make_error(std::string("Read-aloud needs the program ") + program +
                              ", which is not installed. Install it and try again.");
        }
    }
    return {};
}

}  // namespace

Status read_aloud(const std::string& text, std::optional<float> rate, const std::optional<std::string>& voice,
                  TtsState& tts) {
    const std::uint64_t generation = TRY(tts.hand_over());
    choose_engine(tts);
    std::vector<std::string> pieces = split_into_chunks(text);
    if (pieces.empty()) {
        return {};
    }
    TRY(programs_present(tts));
    TRY(prepare_chunk_folder());
    // The captures are evaluated here, so begin_reading runs before the thread starts. The pieces
    // are moved in because the thread outlives this call.
    start_detached_thread(
        [pieces = std::move(pieces), voice = chosen_voice(voice), rate = playing_rate(rate),
         link = tts.begin_reading(generation, std::nullopt)] { run_chunk_player(pieces, voice, rate, link); });
    return {};
}

Status read_aloud_verses(const std::vector<VerseInput>& verses, std::optional<float> rate,
                         const std::optional<std::string>& voice, TtsState& tts, const ShellHandle& shell) {
    const std::uint64_t generation = TRY(tts.hand_over());
    // The new player takes a pending jump on its first turn: a leftover 4 would start this reading
    // at its fifth verse.
    tts.forget_jump();
    choose_engine(tts);
    if (verses.empty()) {
        return {};
    }
    TRY(programs_present(tts));
    TRY(prepare_chunk_folder());
    start_detached_thread([verses, voice = chosen_voice(voice), rate = playing_rate(rate),
                           link = tts.begin_reading(generation, shell),
                           shell] { run_verse_player(verses, voice, rate, link, shell); });
    return {};
}

Status pause_reading(TtsState& tts) { return tts.pause(); }

void resume_reading(TtsState& tts) { tts.resume(); }

Status skip_verse(std::int64_t index, TtsState& tts) { return tts.skip_to(index); }

Status stop_reading(TtsState& tts) {
    // When stop fails, its error is returned and neither the stray players nor the chunk folder
    // are touched.
    TRY(tts.stop());
    end_stray_players(StrayPlayerOutput::Captured, kStrayPlayersLimit);
    remove_chunk_folder();
    return {};
}

nlohmann::json is_reading(const TtsState& tts) {
    const bool reading = tts.reading();
    const bool paused = tts.paused();
    // A pause without a reading shows as neither paused nor playing.
    return {{"paused", reading && paused}, {"playing", reading && !paused}};
}

}  // namespace lectaria
