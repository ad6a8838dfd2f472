#include "tts/players.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/diagnostics.h"
#include "platform/process.h"
#include "tts/synthesis.h"
#include "tts/tts_folders.h"

namespace lectaria {

using namespace std::chrono_literals;

namespace {

constexpr auto kPlaybackPoll = 50ms;
constexpr auto kPausePoll = 100ms;
constexpr auto kSynthesisPoll = 20ms;
constexpr auto kSynthesisTimeLimit = 60s;
constexpr const char* kReadingEndedText = "the reading ended";

enum class Played { Over, NotStarted, PoisonedStore };

// Kills this player's own child when it is still in the slot; never another
// reading's. A poisoned lock skips the kill.
void kill_own(const PlayerLink& link, int pid) {
    if (auto slot = link.player().lock()) {
        std::optional<Process>& held = **slot;
        if (held && held->pid() == pid) {
            held->kill();
            held.reset();
        }
    }
}

// Plays the file with "afplay" and watches it until it ends, something
// empties the slot (pause, skip, stop) or `cut` tells it to end the player.
template <typename CutCheck>
Played play_and_watch(const std::string& file, const std::string& speed, const PlayerLink& link, CutCheck cut) {
    ProcessOptions options;
    options.argv = {"afplay", "-r", speed, file};
    options.capture_output = false;
    // Far beyond the longest verse at the slowest rate.
    options.time_limit = std::chrono::minutes(10);
    auto child = Process::start(options);
    if (!child) {
        return Played::NotStarted;
    }
    const int pid = child->pid();
    {
        auto slot = link.player().lock();
        if (!slot) {
            child->wait();
            return Played::PoisonedStore;
        }
        if (link.replaced()) {
            child->kill();
            return Played::Over;
        }
        **slot = std::move(*child);
    }
    for (;;) {
        if (link.replaced() || cut()) {
            kill_own(link, pid);
            return Played::Over;
        }
        if (auto slot = link.player().lock()) {
            std::optional<Process>& held = **slot;
            if (!held || held->pid() != pid) {
                return Played::Over;
            }
            if (held->poll()) {
                held.reset();
                return Played::Over;
            }
        }
        std::this_thread::sleep_for(kPlaybackPoll);
    }
}

// Runs the synthesis program (which leads a process group of its own, as every
// child does) in the synthesis slot, where a reading that replaces this one
// kills it with the programs it started before anything of its own is written.
Result<ExitStatus> run_synthesis(ProcessOptions options, const PlayerLink& link) {
    int pid = 0;
    {
        auto slot = link.synthesis().lock();
        if (!slot || link.must_end()) {
            return make_error(kReadingEndedText);
        }
        // The system voice's longest piece, or the voice server's own 30 s and a little more.
        options.time_limit = kSynthesisTimeLimit;
        auto child = Process::start(options);
        if (!child) {
            return make_error(options.argv.front() + " could not be started: " + child.error().text);
        }
        pid = child->pid();
        **slot = std::move(*child);
    }
    for (;;) {
        if (auto slot = link.synthesis().lock()) {
            std::optional<Process>& held = **slot;
            if (!held || held->pid() != pid) {
                return make_error(kReadingEndedText);
            }
            if (const auto status = held->poll()) {
                held.reset();
                return *status;
            }
        }
        std::this_thread::sleep_for(kSynthesisPoll);
    }
}

// One line for a piece that is not read, unless the reading was ended meanwhile.
void tell_skipped(const char* what, std::size_t index, const Error& cause, const PlayerLink& link) {
    if (!link.must_end()) {
        write_diagnostic(std::string("[tts] ") + what + " " + std::to_string(index + 1) + " skipped: " + cause.text +
                         ".");
    }
}

}  // namespace

void run_chunk_player(const std::vector<std::string>& pieces, const std::string& voice, float rate,
                      const PlayerLink& link) {
    const std::string speed = playback_speed_text(rate, link.engine().use_say);
    const bool ready = prepare_chunk_folder().ok();
    const SynthesisRunner synthesis = [&](ProcessOptions options) { return run_synthesis(std::move(options), link); };
    for (std::size_t i = 0; ready && i < pieces.size() && !link.must_end(); ++i) {
        while (link.paused() && !link.must_end()) {
            std::this_thread::sleep_for(kPausePoll);
        }
        if (link.must_end()) {
            break;
        }
        const auto file = synthesize_chunk(pieces[i], voice, i, rate, link.engine(), synthesis);
        if (!file) {
            tell_skipped("Piece", i, file.error(), link);
        }
        // A pause that came during the synthesis holds: the piece plays after resume.
        while (file && link.paused() && !link.must_end()) {
            std::this_thread::sleep_for(kPausePoll);
        }
        if (!file || link.must_end()) {
            continue;
        }
        play_and_watch(*file, speed, link, [&] { return link.stop_requested() || link.paused(); });
    }
    link.end_reading();
}

void run_verse_player(const std::vector<VerseInput>& verses, const std::string& voice, float rate,
                      const PlayerLink& link, const ShellHandle& shell) {
    const std::string speed = playback_speed_text(rate, link.engine().use_say);
    const bool ready = prepare_chunk_folder().ok();
    const std::int64_t count = static_cast<std::int64_t>(verses.size());
    std::int64_t i = 0;
    const SynthesisRunner synthesis = [&](ProcessOptions options) { return run_synthesis(std::move(options), link); };
    // skip_verse ends a pause itself: a pause that comes after the skip holds.
    const auto take_jump = [&] {
        const std::int64_t jump = link.take_jump();
        if (jump < 0) {
            return false;
        }
        i = std::min(jump, count - 1);
        return true;
    };
    // Waits while paused; true when a jump was taken meanwhile.
    const auto wait_while_paused = [&] {
        while (link.paused() && !link.must_end()) {
            if (take_jump()) {
                return true;
            }
            std::this_thread::sleep_for(kPausePoll);
        }
        return false;
    };

    while (ready && i < count && !link.must_end()) {
        if (take_jump()) {
            (void)kill_slot(link.player());
        }
        if (!wait_while_paused()) {
            take_jump();  // the skip that ended the pause
        }
        if (link.must_end()) {
            break;
        }
        const VerseInput& verse = verses[static_cast<std::size_t>(i)];
        shell.emit("tts-verse-playing", {{"totalVerses", count}, {"verseId", verse.id}, {"verseIndex", i}});
        const auto file =
            synthesize_chunk(verse.text, voice, static_cast<std::size_t>(i), rate, link.engine(), synthesis);
        if (!file) {
            tell_skipped("Verse", static_cast<std::size_t>(i), file.error(), link);
            ++i;
            continue;
        }
        // A pause that came during the synthesis holds, and this verse plays after resume.
        if (wait_while_paused()) {
            continue;
        }
        if (link.must_end()) {
            break;
        }
        const Played played = play_and_watch(
            *file, speed, link, [&] { return link.stop_requested() || link.jump_pending() || link.paused(); });
        if (played == Played::PoisonedStore || !link.jump_pending()) {
            ++i;
        }
    }
    // The end is told once: by this player, or already by the reading that replaced it.
    link.end_reading();
}

}  // namespace lectaria
