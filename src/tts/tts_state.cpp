/*
 * Keeps the reading's flags and child processes in one Shared block, owned jointly by the
 * TtsState, the PlayerLinks and the detached threads. A new reading calls hand_over first and
 * gives the generation it returns to begin_reading; the resulting PlayerLink compares that number
 * with the counter to learn whether it was replaced. Commands set their flags before they kill the
 * player, so a thread that sees its child end can already read why.
 */
#include "tts/tts_state.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/thread_start.h"
#include "tts/tts_cleanup.h"
#include "tts/voice_port.h"
#include "tts/voice_server.h"

namespace lectaria {

using namespace std::chrono_literals;

TtsState::TtsState() : shared_(std::make_shared<Shared>()) { shared_->piper_port = first_voice_port(); }

TtsState::~TtsState() { shutdown_tts(*this); }

Result<std::uint64_t> TtsState::hand_over() {
    shared_->stop_requested = true;
    TRY(kill_slot(shared_->player));
    // fetch_add returns the old count: from 4 the new reading gets 5, and a link holding 4 is
    // replaced from here on.
    const std::uint64_t generation = shared_->generation.fetch_add(1) + 1;
    end_slot_group(shared_->synthesis);
    // Gives the old player time to notice the stop; the second kill catches a child it stored in
    // the meantime.
    std::this_thread::sleep_for(100ms);
    (void)kill_slot(shared_->player);
    {
        std::lock_guard<std::mutex> newest(reading_end_lock_);
        if (reading_end_) {
            reading_end_->finish();
        }
        reading_end_ = nullptr;
    }
    // Cleared only now, after the old reading was ended. An old player that missed stop_requested
    // still ends through replaced().
    shared_->reading = false;
    shared_->stop_requested = false;
    shared_->paused = false;
    return generation;
}

PlayerLink TtsState::begin_reading(std::uint64_t generation, std::optional<ShellHandle> shell) {
    // Shared by the state and the link, so either hand_over or the player thread can finish it.
    auto end = std::make_shared<ReadingEnd>(std::move(shell));
    std::lock_guard<std::mutex> newest(reading_end_lock_);
    reading_end_ = end;
    shared_->reading = true;
    return PlayerLink(shared_, generation, std::move(end));
}

void TtsState::forget_jump() { shared_->jump = -1; }

Status TtsState::pause() {
    shared_->paused = true;
    return kill_slot(shared_->player);
}

void TtsState::resume() { shared_->paused = false; }

Status TtsState::skip_to(std::int64_t index) {
    // The jump is stored first, so the player that sees the pause end also sees
    // it; a pause that comes after it holds.
    shared_->jump = index;
    shared_->paused = false;
    return kill_slot(shared_->player);
}

// The generation stays as it is, and stop_requested stays set until the next hand_over clears it.
Status TtsState::stop() {
    shared_->stop_requested = true;
    shared_->paused = false;
    shared_->reading = false;
    end_slot_group(shared_->synthesis);
    return kill_slot(shared_->player);
}

bool TtsState::reading() const { return shared_->reading; }

bool TtsState::paused() const { return shared_->paused; }

Status TtsState::end_prefetch() { return kill_slot(prefetch_); }

Status TtsState::keep_prefetch(Process child) { return store_in_slot(prefetch_, std::move(child)); }

bool TtsState::use_say() const { return shared_->use_say; }

void TtsState::set_use_say(bool use_say) { shared_->use_say = use_say; }

std::uint16_t TtsState::piper_port() const { return shared_->piper_port; }

void TtsState::set_piper_port(std::uint16_t port) { shared_->piper_port = port; }

VoiceEngine TtsState::engine() const { return {shared_->use_say, shared_->piper_port}; }

// Works on Shared alone, so a detached thread can call it after the TtsState is gone.
bool TtsState::start_server_into(Shared& shared) {
    return start_server_into_slot(shared.server, shared.server_start,
                                  [&shared](std::uint16_t port) { shared.piper_port = port; });
}

bool TtsState::start_server() { return start_server_into(*shared_); }

void TtsState::start_server_in_background() {
    start_detached_thread([shared = shared_] { start_server_into(*shared); });
}

bool TtsState::setup_running() const { return shared_->setup_running; }

void TtsState::start_setup(std::function<bool()> setup) {
    // Tests and sets in one step: of two calls at once, one gets false and goes on, the other gets
    // true and returns.
    if (shared_->setup_running.exchange(true)) {
        return;
    }
    start_detached_thread([shared = shared_, setup = std::move(setup)] {
        if (setup()) {
            start_server_into(*shared);
        }
        // Cleared last, so the server start also counts as part of the set-up.
        shared->setup_running = false;
    });
}

void TtsState::end_for_exit() {
    shared_->stop_requested = true;
    shared_->paused = false;
    end_children();
}

void TtsState::end_children() {
    // A poisoned slot is skipped.
    (void)kill_slot(shared_->player);
    end_slot_group(shared_->synthesis);
    (void)kill_slot(prefetch_);
    (void)kill_slot(shared_->server);
}

PlayerLink::PlayerLink(std::shared_ptr<TtsState::Shared> shared, std::uint64_t generation,
                       std::shared_ptr<ReadingEnd> end)
    : shared_(std::move(shared)), generation_(generation), end_(std::move(end)) {}

bool PlayerLink::replaced() const { return shared_->generation != generation_; }

bool PlayerLink::stop_requested() const { return shared_->stop_requested; }

bool PlayerLink::paused() const { return shared_->paused; }

// Reading and clearing are one step: after a skip to 7 the first call returns 7, the next -1.
std::int64_t PlayerLink::take_jump() const { return shared_->jump.exchange(-1); }

// Leaves the jump in place; verse 0 is a valid target, so only negative values mean none.
bool PlayerLink::jump_pending() const { return shared_->jump >= 0; }

ProcessSlot& PlayerLink::player() const { return shared_->player; }

ProcessSlot& PlayerLink::synthesis() const { return shared_->synthesis; }

VoiceEngine PlayerLink::engine() const { return {shared_->use_say, shared_->piper_port}; }

void PlayerLink::end_reading() const {
    // A late player must not clear the flag that a newer reading has set.
    if (!replaced()) {
        shared_->reading = false;
    }
    end_->finish();
}

Status kill_slot(ProcessSlot& slot) {
    // The lock is held through kill and release, so no other thread can swap the child in between.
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
    // The negative pid above addresses the process group; this also ends the child if no such
    // group exists.
    held->kill();
    // Waiting before the release means the child has ended when a new reading goes on to write its
    // files.
    held->wait();
    held.reset();
}

bool slot_child_running(ProcessSlot& slot) {
    // A poisoned lock or an empty slot counts as not running.
    auto held = slot.lock();
    return held && **held && !(**held)->poll();
}

}  // namespace lectaria
