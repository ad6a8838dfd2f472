#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "dispatch/shell_handle.h"
#include "platform/poisonable_mutex.h"
#include "platform/process.h"
#include "platform/result.h"
#include "tts/reading_end.h"

namespace lectaria {

namespace testing {
struct TtsStateAccess;
}

// A child process owned by whoever holds the slot. Releasing it closes our
// handles only; GLib still reaps it when it ends. Only a kill ends it.
using ProcessSlot = PoisonableMutex<std::optional<Process>>;

// Kills and releases the child in the slot, if any; the poisoned-lock text
// when the slot's lock is poisoned.
Status kill_slot(ProcessSlot& slot);
// Puts the child in the slot, releasing (not killing) one already there; on a
// poisoned lock the new child is released instead and the poison text returned.
Status store_in_slot(ProcessSlot& slot, Process child);
// Whether the slot holds a child that has not ended.
bool slot_child_running(ProcessSlot& slot);
// Kills the child with its whole process group and reaps it; a poisoned lock skips it.
void end_slot_group(ProcessSlot& slot);

// The engine that synthesizes, as last chosen: "say", or the voice server on its port.
struct VoiceEngine {
    bool use_say = true;
    std::uint16_t piper_port = 0;
};

class PlayerLink;

// The read-aloud state, registered with the shell and handed to the read-aloud
// commands. Every operation does its own locking. What a background thread
// (a player, a set-up, a server start) needs stays with it after the command
// that started it has answered, and after the state is released.
class TtsState {
public:
    TtsState();
    // Ends what this state still owns: its players, prefetch and voice server.
    ~TtsState();
    TtsState(const TtsState&) = delete;
    TtsState& operator=(const TtsState&) = delete;

    // The start of every reading: the earlier reading is told to end, its
    // synthesis program (with what it started) and its player are killed and
    // reaped, and its end duties done unless its player did them. The new
    // reading's generation; the poisoned-lock text when the player's slot is poisoned.
    Result<std::uint64_t> hand_over();
    // Marks the reading of `generation` as reading; `shell` for a verse reading,
    // whose end the page is told. What its player thread keeps.
    PlayerLink begin_reading(std::uint64_t generation, std::optional<ShellHandle> shell);
    // Forgets a skip that no player took.
    void forget_jump();
    Status pause();
    void resume();
    // Asks the player to go to verse `index`; ends a pause.
    Status skip_to(std::int64_t index);
    // Ends the reading, its synthesis program and its player.
    Status stop();
    bool reading() const;
    bool paused() const;

    // The prefetch request: ends the running one, or keeps a new one.
    Status end_prefetch();
    Status keep_prefetch(Process child);

    // Which engine synthesizes ("say" or the voice server), and the port the voice server listens on.
    bool use_say() const;
    void set_use_say(bool use_say);
    std::uint16_t piper_port() const;
    void set_piper_port(std::uint16_t port);
    VoiceEngine engine() const;

    // Starts a voice server unless the one started before still runs; whether
    // one is there afterwards. Two never start together.
    bool start_server();
    // The same on a thread of its own.
    void start_server_in_background();

    // An enhanced-voice set-up works on the environment folder.
    bool setup_running() const;
    // Runs `setup` on a thread of its own and starts a voice server when it
    // succeeds; nothing while another set-up runs.
    void start_setup(std::function<bool()> setup);

    // The exit clean-up's part: the reading is told to stop, and the player,
    // synthesis, prefetch and voice server are killed.
    void end_for_exit();
    // Kills the player, synthesis, prefetch and voice server.
    void end_children();

private:
    friend class PlayerLink;
    friend struct testing::TtsStateAccess;

    // What the commands share with background threads.
    struct Shared {
        ProcessSlot player;
        // The running synthesis program of the reading (in a process group of
        // its own): a reading that replaces it ends it first, so the two never share a file.
        ProcessSlot synthesis;
        ProcessSlot server;
        // Held while a voice server is chosen and started.
        std::mutex server_start;
        std::atomic<bool> paused{false};
        std::atomic<bool> stop_requested{false};
        std::atomic<bool> reading{false};
        std::atomic<std::int64_t> jump{-1};
        // Counts readings: a player goes on only while its reading is the newest,
        // so a late player never plays, overwrites or removes a newer reading's files.
        std::atomic<std::uint64_t> generation{0};
        std::atomic<bool> setup_running{false};
        std::atomic<bool> use_say{true};
        std::atomic<std::uint16_t> piper_port;
    };

    static bool start_server_into(Shared& shared);

    std::shared_ptr<Shared> shared_;
    ProcessSlot prefetch_;
    // The end duties of the newest reading, done by whatever replaces it.
    std::mutex reading_end_lock_;
    std::shared_ptr<ReadingEnd> reading_end_;
};

// What a player thread shares with the commands, and which reading it plays.
class PlayerLink {
public:
    // A newer reading has started: this player must leave its files and flags alone.
    bool replaced() const;
    bool must_end() const { return stop_requested() || replaced(); }
    bool stop_requested() const;
    bool paused() const;
    // The verse a skip asked for, taken once; negative when none.
    std::int64_t take_jump() const;
    bool jump_pending() const;
    ProcessSlot& player() const;
    ProcessSlot& synthesis() const;
    VoiceEngine engine() const;
    // The reading's end: no longer reading (unless replaced), and its end duties done.
    void end_reading() const;

private:
    friend class TtsState;
    PlayerLink(std::shared_ptr<TtsState::Shared> shared, std::uint64_t generation, std::shared_ptr<ReadingEnd> end);

    std::shared_ptr<TtsState::Shared> shared_;
    std::uint64_t generation_;
    std::shared_ptr<ReadingEnd> end_;
};

}  // namespace lectaria
