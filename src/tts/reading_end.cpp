/*
 * Sends the closing event before removing the folder, holding the lock throughout so that a second
 * caller cannot return early.
 */
#include "tts/reading_end.h"

#include "tts/tts_folders.h"

namespace lectaria {

void ReadingEnd::finish() {
    std::lock_guard<std::mutex> once(mutex_);
    if (done_) {
        return;
    }
    done_ = true;
    if (shell_) {
        shell_->emit("tts-verse-playing", {{"verseId", nullptr}});
    }
    remove_chunk_folder();
}

}  // namespace lectaria
