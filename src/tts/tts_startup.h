#pragma once

#include <memory>

#include "dispatch/shell_handle.h"

namespace lectaria {

class TtsState;

// The read-aloud start-up check of the set-up hook: removes the chunk folders
// of runs that have ended, then uses a voice server that
// already answers on the first voice port (8095), else starts one in the background when the
// voice environment is usable, else notes that "say" will speak.
void init_tts_engine(const std::shared_ptr<TtsState>& tts, ShellHandle shell);

}  // namespace lectaria
