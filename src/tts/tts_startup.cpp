#include "tts/tts_startup.h"

#include "platform/diagnostics.h"
#include "platform/thread_start.h"
#include "tts/tts_state.h"
#include "tts/voice_server.h"

namespace lectaria {

void init_tts_engine(const std::shared_ptr<TtsState>& tts, ShellHandle) {
    if (piper_health_strict()) {
        PIPER_PORT = 8095;
    } else if (venv_has_piper()) {
        start_detached_thread([server = tts->server_process, starting = tts->server_start] {
            start_server_into_slot(*server, *starting);
        });
    } else {
        write_diagnostic("[tts] Enhanced voices not set up; Read Aloud will use macOS 'say'.");
    }
}

}  // namespace lectaria
