#include "main/program_exit.h"

#include <algorithm>
#include <chrono>

#include "platform/diagnostics.h"
#include "platform/live_children.h"
#include "platform/program_end.h"
#include "tts/tts_cleanup.h"

namespace lectaria {

using namespace std::chrono_literals;

void end_children_and_read_aloud(const StateRegistry& states) {
    // From here pauses end at once and only this thread starts children: a
    // player whose child is killed starts no synthesis or player in its place.
    announce_program_end();
    end_live_children(300ms);
    on_exit_stop_tts(states);
}

void end_program(CommandLanes& lanes, const StateRegistry& states) {
    const auto started = std::chrono::steady_clock::now();
    lanes.close();
    end_children_and_read_aloud(states);
    // The lanes get what is left of the second, their children gone by now.
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (!lanes.stop_within(std::max(100ms, 900ms - spent))) {
        write_diagnostic("[main] A command was still running as the program ended");
    }
}

}  // namespace lectaria
