#include "tts/tts_cleanup.h"

#include "platform/process.h"
#include "tts/tts_folders.h"
#include "tts/tts_state.h"

namespace lectaria {

namespace {

void kill_slots(TtsState& tts) {
    // A poisoned slot is skipped.
    (void)kill_slot(*tts.playback_process);
    (void)kill_slot(tts.prefetch_process);
    (void)kill_slot(*tts.server_process);
}

}  // namespace

void end_stray_players(StrayPlayerOutput output) {
    ProcessOptions options;
    options.argv = {"sh", "-c", "pkill -9 -f 'afplay.*/tmp/lectaria_tts_chunks' 2>/dev/null"};
    options.capture_output = output == StrayPlayerOutput::Captured;
    options.inherit_output = output == StrayPlayerOutput::Inherited;
    if (auto child = Process::start(options)) {
        (void)child->communicate();
    }
}

void on_exit_stop_tts(const StateRegistry& states) {
    if (const auto tts = states.find<TtsState>()) {
        tts->stop_requested->store(true);
        tts->paused_flag->store(false);
        kill_slots(*tts);
    }
    end_stray_players(StrayPlayerOutput::Inherited);
    remove_chunk_folder();
}

void shutdown_tts(TtsState& tts) {
    kill_slots(tts);
    end_stray_players(StrayPlayerOutput::Discarded);
    remove_chunk_folder();
}

}  // namespace lectaria
