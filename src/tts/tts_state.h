#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/poisonable_mutex.h"
#include "platform/process.h"
#include "platform/result.h"
#include "tts/reading_end.h"

namespace lectaria {

// A child process owned by whoever holds the slot. Releasing it closes our
// handles only; GLib still reaps it when it ends. Only a kill ends it.
using ProcessSlot = PoisonableMutex<std::optional<Process>>;
using SharedSlot = std::shared_ptr<ProcessSlot>;
using SharedFlag = std::shared_ptr<std::atomic<bool>>;

// The read-aloud state registered with the shell. The shared fields are
// reference-counted so that a background thread can keep them after the
// command that started it has answered.
class TtsState {
public:
    TtsState();
    // Ends what this state still owns: its players, prefetch and voice server.
    ~TtsState();
    TtsState(const TtsState&) = delete;
    TtsState& operator=(const TtsState&) = delete;

    SharedSlot playback_process;
    SharedFlag paused_flag;
    SharedFlag stop_requested;
    SharedFlag reading_flag;
    std::shared_ptr<std::atomic<std::int64_t>> jump_to_verse;
    SharedSlot server_process;
    ProcessSlot prefetch_process;

    // The running synthesis program of the reading (in a process group of its
    // own): a reading that replaces it ends it first, so the two never share a file.
    SharedSlot synthesis_process;
    // The end duties of the newest reading, done by whatever replaces it.
    std::mutex reading_end_lock;
    std::shared_ptr<ReadingEnd> reading_end;

    // Counts readings: a player goes on only while its reading is the newest,
    // so a late player never plays, overwrites or removes a newer reading's files.
    std::shared_ptr<std::atomic<std::uint64_t>> reading_generation;
    // Set while an enhanced-voice set-up works on the environment folder.
    std::shared_ptr<std::atomic<bool>> setup_running;
    // Held while a voice server is chosen and started, so two never start together.
    std::shared_ptr<std::mutex> server_start;
};

// Kills and releases the child in the slot, if any; the poisoned-lock text
// when the slot's lock is poisoned.
Status kill_slot(ProcessSlot& slot);
// Puts the child in the slot, releasing (not killing) one already there; on a
// poisoned lock the new child is released instead and the poison text returned.
Status store_in_slot(ProcessSlot& slot, Process child);
// Whether the slot holds a child that has not ended.
bool slot_child_running(ProcessSlot& slot);
// Kills the child in the slot with its whole process group and reaps it; a
// poisoned lock skips it.
void end_slot_group(ProcessSlot& slot);

// Which engine synthesizes: "say" when true, the voice server otherwise.
inline std::atomic<bool> USE_SAY{true};
// The loopback port of the voice server.
inline std::atomic<std::uint16_t> PIPER_PORT{8095};

}  // namespace lectaria
