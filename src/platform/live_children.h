#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/gobject_ptr.h"

typedef struct _GSubprocess GSubprocess;
typedef struct _GCancellable GCancellable;

namespace lectaria {

// Who ended a child before its own end, if anyone.
enum class EndedBy { Nobody, Owner, TimeLimit, ProgramEnd };

// A started child as the registry tracks it until GLib has reaped it. Every
// child leads a process group of its own, so ending it ends whatever it started.
class LiveChild {
public:
    LiveChild(GSubprocess* process, std::optional<std::chrono::steady_clock::time_point> deadline,
              bool outlives_program);

    // Kills the child's process group while the child has not been reaped, and
    // cancels reads waiting on it. The first reason given is kept.
    void end(EndedBy reason);
    EndedBy ended_by() const { return ended_by_.load(); }
    bool reaped() const;
    GCancellable* cancellable() const { return cancellable_.get(); }
    const std::optional<std::chrono::steady_clock::time_point>& deadline() const { return deadline_; }
    bool outlives_program() const { return outlives_program_; }

private:
    GObjectPtr<GSubprocess> process_;
    GObjectPtr<GCancellable> cancellable_;
    int group_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool outlives_program_;
    std::atomic<EndedBy> ended_by_{EndedBy::Nobody};
};

// Tracks a child just started: a watcher ends it at its time limit (none: no
// limit), and the program's end ends it unless it outlives the program.
std::shared_ptr<LiveChild> track_live_child(GSubprocess* process, std::optional<std::chrono::milliseconds> time_limit,
                                            bool outlives_program);

// Ends every tracked child that does not outlive the program and waits up to
// `limit` until GLib has reaped them; whether it has.
bool end_live_children(std::chrono::milliseconds limit);

}  // namespace lectaria
