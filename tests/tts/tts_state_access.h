#pragma once

#include <cstdint>

#include "tts/tts_state.h"

namespace lectaria::testing {

// What the read-aloud tests look at inside a TtsState: its children's slots
// (to put a child there, see one there, or poison one) and the player's requests.
struct TtsStateAccess {
    static ProcessSlot& player(TtsState& tts) { return tts.shared_->player; }
    static ProcessSlot& synthesis(TtsState& tts) { return tts.shared_->synthesis; }
    static ProcessSlot& prefetch(TtsState& tts) { return tts.prefetch_; }
    static ProcessSlot& server(TtsState& tts) { return tts.shared_->server; }
    static bool stop_requested(const TtsState& tts) { return tts.shared_->stop_requested; }
    static std::int64_t jump(const TtsState& tts) { return tts.shared_->jump; }
    // Leaves where the verse player looks for a skip a mark it takes for none
    // (-2), unless a skip waits there: the player's next look takes it back to -1.
    static void mark_no_skip(TtsState& tts) {
        std::int64_t none = -1;
        tts.shared_->jump.compare_exchange_strong(none, -2);
    }
};

}  // namespace lectaria::testing
