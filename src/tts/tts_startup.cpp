/*
 * Tidies up after ended runs and settles where the voice server is, without waiting for one it has
 * to start.
 */
#include "tts/tts_startup.h"

#include "platform/diagnostics.h"
#include "tts/tts_folders.h"
#include "tts/tts_state.h"
#include "tts/voice_port.h"
#include "tts/voice_server.h"

namespace lectaria {

void init_tts_engine(const std::shared_ptr<TtsState>& tts, ShellHandle) {
    remove_finished_runs_folders();
    // Asked first, so no second server is started beside one that answers.
    if (piper_health_strict()) {
        tts->set_piper_port(first_voice_port());
    } else if (venv_has_piper()) {
        tts->start_server_in_background();
    } else {
        write_diagnostic("[tts] Enhanced voices not set up; Read Aloud will use macOS 'say'.");
    }
}

}  // namespace lectaria
