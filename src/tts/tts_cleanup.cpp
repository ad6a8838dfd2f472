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
    g_autofree char* pattern = g_shell_quote(("afplay.*" + stray_player_folder()).c_str());
    return std::string("pkill -9 -f ") + pattern + " 2>/dev/null";
}

void end_stray_players(StrayPlayerOutput output, std::chrono::milliseconds time_limit) {
    ProcessOptions options;
    options.argv = {"sh", "-c", stray_player_kill_command()};
    options.capture_output = output == StrayPlayerOutput::Captured;
    options.inherit_output = output == StrayPlayerOutput::Inherited;
    options.time_limit = time_limit;
    if (auto child = Process::start(options)) {
        (void)child->communicate();
    }
}

void on_exit_stop_tts(const StateRegistry& states) {
    if (const auto tts = states.find<TtsState>()) {
        tts->end_for_exit();
    }
    // The program's whole end has a second: pkill, which ends at once, gets 100 ms of it.
    end_stray_players(StrayPlayerOutput::Inherited,
                      program_is_ending() ? kStrayPlayersAtExitLimit : kStrayPlayersLimit);
    remove_private_temp_folder();
}

void shutdown_tts(TtsState& tts) {
    tts.end_children();
    // At the program's end the exit clean-up has just ended them.
    if (!program_is_ending()) {
        end_stray_players(StrayPlayerOutput::Discarded, kStrayPlayersLimit);
    }
    remove_chunk_folder();
}

}  // namespace lectaria
