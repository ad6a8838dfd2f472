#include "tts/tts_cleanup.h"

#include <glib.h>

#include "platform/process.h"
#include "platform/program_end.h"
#include "tts/tts_folders.h"
#include "tts/tts_state.h"

namespace lectaria {

std::string stray_player_kill_command() {
    // The pattern names the chunk folder, which only a test build moves: tests
    // running side by side then never end each other's players.
    g_autofree char* pattern = g_shell_quote(("afplay.*" + chunk_folder()).c_str());
    return std::string("pkill -9 -f ") + pattern + " 2>/dev/null";
}

void end_stray_players(StrayPlayerOutput output) {
    ProcessOptions options;
    options.argv = {"sh", "-c", stray_player_kill_command()};
    options.capture_output = output == StrayPlayerOutput::Captured;
    options.inherit_output = output == StrayPlayerOutput::Inherited;
    options.time_limit = std::chrono::seconds(5);
    if (auto child = Process::start(options)) {
        (void)child->communicate();
    }
}

void on_exit_stop_tts(const StateRegistry& states) {
    if (const auto tts = states.find<TtsState>()) {
        tts->end_for_exit();
    }
    end_stray_players(StrayPlayerOutput::Inherited);
    remove_chunk_folder();
}

void shutdown_tts(TtsState& tts) {
    tts.end_children();
    // At the program's end the exit clean-up has just ended them.
    if (!program_is_ending()) {
        end_stray_players(StrayPlayerOutput::Discarded);
    }
    remove_chunk_folder();
}

}  // namespace lectaria
