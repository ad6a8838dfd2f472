#include "tts/reading_commands.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tts/background_thread.h"
#include "tts/chunking.h"
#include "tts/players.h"
#include "tts/synthesis.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"

namespace lectaria {

using namespace std::chrono_literals;

namespace {

// The start of every reading: the earlier player is told to end and its audio
// killed. A player that has not ended within the 100 ms (it may be inside a
// long synthesis) finds itself replaced by the new generation before the stop
// request is cleared, and ends without touching the new reading's files.
Result<std::uint64_t> hand_over(TtsState& tts) {
    tts.stop_requested->store(true);
    TRY(kill_slot(*tts.playback_process));
    std::this_thread::sleep_for(100ms);
    const std::uint64_t generation = tts.reading_generation->fetch_add(1) + 1;
    tts.stop_requested->store(false);
    tts.paused_flag->store(false);
    return generation;
}

// Nothing new is read after all. A player replaced by the hand-over ends
// silently, so its end is told here, once, when it had not told it itself.
Status nothing_read(TtsState& tts, const ShellHandle* shell, Status outcome) {
    if (tts.reading_flag->exchange(false) && shell != nullptr) {
        shell->emit("tts-verse-playing", {{"verseId", nullptr}});
    }
    return outcome;
}

float playing_rate(std::optional<float> rate) { return std::clamp(rate.value_or(kDefaultRate), 50.0F, 500.0F); }

}  // namespace

Status read_aloud(const std::string& text, std::optional<float> rate, const std::optional<std::string>& voice,
                  TtsState& tts) {
    const std::uint64_t generation = TRY(hand_over(tts));
    choose_engine(tts);
    std::vector<std::string> pieces = split_into_chunks(text);
    if (pieces.empty()) {
        return nothing_read(tts, nullptr, {});
    }
    if (auto folder = prepare_chunk_folder(); !folder) {
        return nothing_read(tts, nullptr, std::move(folder));
    }
    tts.reading_flag->store(true);
    start_detached_thread([pieces = std::move(pieces), voice = chosen_voice(voice), rate = playing_rate(rate),
                           link = PlayerLink::of(tts, generation)] { run_chunk_player(pieces, voice, rate, link); });
    return {};
}

Status read_aloud_verses(const std::vector<VerseInput>& verses, std::optional<float> rate,
                         const std::optional<std::string>& voice, TtsState& tts, const ShellHandle& shell) {
    const std::uint64_t generation = TRY(hand_over(tts));
    tts.jump_to_verse->store(-1);
    choose_engine(tts);
    if (verses.empty()) {
        return nothing_read(tts, &shell, {});
    }
    if (auto folder = prepare_chunk_folder(); !folder) {
        return nothing_read(tts, &shell, std::move(folder));
    }
    tts.reading_flag->store(true);
    start_detached_thread([verses, voice = chosen_voice(voice), rate = playing_rate(rate),
                           link = PlayerLink::of(tts, generation),
                           shell] { run_verse_player(verses, voice, rate, link, shell); });
    return {};
}

Status pause_reading(TtsState& tts) {
    tts.paused_flag->store(true);
    return kill_slot(*tts.playback_process);
}

void resume_reading(TtsState& tts) { tts.paused_flag->store(false); }

Status skip_verse(std::int64_t index, TtsState& tts) {
    tts.jump_to_verse->store(index);
    return kill_slot(*tts.playback_process);
}

Status stop_reading(TtsState& tts) {
    tts.stop_requested->store(true);
    tts.paused_flag->store(false);
    tts.reading_flag->store(false);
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
