#include "tts/tts_state.h"

#include <signal.h>

#include "tts/tts_cleanup.h"

namespace lectaria {

TtsState::TtsState()
    : playback_process(std::make_shared<ProcessSlot>()),
      paused_flag(std::make_shared<std::atomic<bool>>(false)),
      stop_requested(std::make_shared<std::atomic<bool>>(false)),
      reading_flag(std::make_shared<std::atomic<bool>>(false)),
      jump_to_verse(std::make_shared<std::atomic<std::int64_t>>(-1)),
      server_process(std::make_shared<ProcessSlot>()),
      synthesis_process(std::make_shared<ProcessSlot>()),
      reading_generation(std::make_shared<std::atomic<std::uint64_t>>(0)),
      setup_running(std::make_shared<std::atomic<bool>>(false)),
      server_start(std::make_shared<std::mutex>()) {}

TtsState::~TtsState() { shutdown_tts(*this); }

Status kill_slot(ProcessSlot& slot) {
    auto child = TRY(slot.lock());
    if (*child) {
        (*child)->kill();
        child->reset();
    }
    return {};
}

Status store_in_slot(ProcessSlot& slot, Process child) {
    auto held = TRY(slot.lock());
    *held = std::move(child);
    return {};
}

void end_slot_group(ProcessSlot& slot) {
    auto guard = slot.lock();
    if (!guard) {
        return;
    }
    std::optional<Process>& held = **guard;
    if (!held) {
        return;
    }
    ::kill(-held->pid(), SIGKILL);
    held->kill();
    held->wait();
    held.reset();
}

bool slot_child_running(ProcessSlot& slot) {
    auto held = slot.lock();
    return held && **held && !(**held)->poll();
}

}  // namespace lectaria
