#include "tts/reading_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/thread_start.h"
#include "tts/chunking.h"
#include "tts/players.h"
#include "tts/synthesis.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"

namespace lectaria {

using namespace std::chrono_literals;

namespace {

// The start of every reading: the earlier reading is told to end, its
// synthesis program (with what it started) and its audio are killed and
// reaped, so nothing of it writes into the chunk folder any more; its end
// duties are done here when its player has not done them yet. A player still
// running finds itself replaced by the new generation and leaves everything alone.
Result<std::uint64_t> hand_over(TtsState& tts) {
    tts.stop_requested->store(true);
    TRY(kill_slot(*tts.playback_process));
    const std::uint64_t generation = tts.reading_generation->fetch_add(1) + 1;
    end_slot_group(*tts.synthesis_process);
    std::this_thread::sleep_for(100ms);
    (void)kill_slot(*tts.playback_process);
    {
        std::lock_guard<std::mutex> newest(tts.reading_end_lock);
        if (tts.reading_end) {
            tts.reading_end->finish();
        }
        tts.reading_end = nullptr;
    }
    tts.reading_flag->store(false);
    tts.stop_requested->store(false);
    tts.paused_flag->store(false);
    return generation;
}

std::shared_ptr<ReadingEnd> begin_reading(TtsState& tts, std::optional<ShellHandle> shell) {
    auto end = std::make_shared<ReadingEnd>(std::move(shell));
    std::lock_guard<std::mutex> newest(tts.reading_end_lock);
    tts.reading_end = end;
    tts.reading_flag->store(true);
    return end;
}

float playing_rate(std::optional<float> rate) { return std::clamp(rate.value_or(kDefaultRate), 50.0F, 500.0F); }

}  // namespace

Status read_aloud(const std::string& text, std::optional<float> rate, const std::optional<std::string>& voice,
                  TtsState& tts) {
    const std::uint64_t generation = TRY(hand_over(tts));
    choose_engine(tts);
    std::vector<std::string> pieces = split_into_chunks(text);
    if (pieces.empty()) {
        return {};
    }
    TRY(prepare_chunk_folder());
    start_detached_thread([pieces = std::move(pieces), voice = chosen_voice(voice), rate = playing_rate(rate),
                           link = PlayerLink::of(tts, generation, begin_reading(tts, std::nullopt))] {
        run_chunk_player(pieces, voice, rate, link);
    });
    return {};
}

Status read_aloud_verses(const std::vector<VerseInput>& verses, std::optional<float> rate,
                         const std::optional<std::string>& voice, TtsState& tts, const ShellHandle& shell) {
    const std::uint64_t generation = TRY(hand_over(tts));
    tts.jump_to_verse->store(-1);
    choose_engine(tts);
    if (verses.empty()) {
        return {};
    }
    TRY(prepare_chunk_folder());
    start_detached_thread([verses, voice = chosen_voice(voice), rate = playing_rate(rate),
                           link = PlayerLink::of(tts, generation, begin_reading(tts, shell)),
                           shell] { run_verse_player(verses, voice, rate, link, shell); });
    return {};
}

Status pause_reading(TtsState& tts) {
    tts.paused_flag->store(true);
    return kill_slot(*tts.playback_process);
}

void resume_reading(TtsState& tts) { tts.paused_flag->store(false); }

Status skip_verse(std::int64_t index, TtsState& tts) {
    // A skip ends a pause (the jump is stored first, so the player that sees
    // the pause end also sees it); a pause that comes after it holds.
    tts.jump_to_verse->store(index);
    tts.paused_flag->store(false);
    return kill_slot(*tts.playback_process);
}

Status stop_reading(TtsState& tts) {
    tts.stop_requested->store(true);
    tts.paused_flag->store(false);
    tts.reading_flag->store(false);
    end_slot_group(*tts.synthesis_process);
    auto slot = TRY(tts.playback_process->lock());
    if (*slot) {
        (*slot)->kill();
        slot->reset();
    }
    end_stray_players(StrayPlayerOutput::Captured);
    remove_chunk_folder();
    return {};
}

nlohmann::json is_reading(const TtsState& tts) {
    const bool reading = tts.reading_flag->load();
    const bool paused = tts.paused_flag->load();
    return {{"paused", reading && paused}, {"playing", reading && !paused}};
}

}  // namespace lectaria
