#pragma once

#include <cstdint>

#include "tts/tts_state.h"

namespace lectaria::testing {

// What the read-aloud tests look at inside a TtsState: its children's slots
// (to put a child there, see one there, or poison one) and the player's requests.
struct TtsStateAccess {
    static ProcessSlot& player(TtsState& tts) { return tts.shared_->player; }
    static ProcessSlot& prefetch(TtsState& tts) { return tts.prefetch_; }
    static ProcessSlot& server(TtsState& tts) { return tts.shared_->server; }
    static bool stop_requested(const TtsState& tts) { return tts.shared_->stop_requested; }
    static std::int64_t jump(const TtsState& tts) { return tts.shared_->jump; }
};

}  // namespace lectaria::testing
