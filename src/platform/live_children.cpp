/*
 * Keeps a registry of started children, ends them at their time limits and kills those still there
 * when the program ends. track_live_child wraps a process in a LiveChild shared by its caller and
 * the registry. A watcher thread, started with the first child that has a limit, sleeps until the
 * nearest deadline and ends what is due. The mutex guards the list, while a child's end reason is
 * atomic and can be read without it.
 */
#include "platform/live_children.h"

#include <gio/gio.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/thread_start.h"

namespace lectaria {

namespace {

using Clock = std::chrono::steady_clock;

// The tracked children and the watcher of their time limits. Never destroyed:
// the watcher runs until the process ends.
class LiveChildren {
public:
    void track(const std::shared_ptr<LiveChild>& child) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            forget_reaped();
            children_.push_back(child);
            if (child->deadline() && !watching_) {
                // Set only once the watcher runs: a start that throws leaves the next child to try again.
                start_detached_thread([this] { watch(); }, WhenNoThread::Throws);
                watching_ = true;
            }
        }
        // A watcher asleep until a later deadline, or with none to wait for, must wake to take the
        // new child's into account.
        changed_.notify_one();
    }

    // The result shares ownership, so the caller can go on asking whether they are reaped without
    // the lock, even after the registry has dropped them.
    std::vector<std::shared_ptr<LiveChild>> end_all() {
        std::lock_guard<std::mutex> lock(mutex_);
        forget_reaped();
        std::vector<std::shared_ptr<LiveChild>> ended;
        for (const auto& child : children_) {
            if (!child->outlives_program()) {
                child->end(EndedBy::ProgramEnd);
                ended.push_back(child);
            }
        }
        return ended;
    }

private:
    void forget_reaped() {
        std::erase_if(children_, [](const std::shared_ptr<LiveChild>& child) { return child->reaped(); });
    }

    void watch() {
        // Named, as GLib names its own helpers: it is the program's, not a command's.
        pthread_setname_np(pthread_self(), "time-limits");
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            forget_reaped();
            std::optional<Clock::time_point> next;
            // Children already ended but not yet reaped are left out: their past deadline would
            // make the wait return at once, over and over.
            for (const auto& child : children_) {
                if (child->deadline() && child->ended_by() == EndedBy::Nobody &&
                    (!next || *child->deadline() < *next)) {
                    next = child->deadline();
                }
            }
            if (next) {
                changed_.wait_until(lock, *next);
            } else {
                changed_.wait(lock);
            }
            // A wake-up need not mean a deadline has passed, so the time is read afresh. With
            // limits at 10 and 30 seconds the first child ends at 10 and the next round waits for
            // 30.
            const auto now = Clock::now();
            for (const auto& child : children_) {
                if (child->deadline() && *child->deadline() <= now && child->ended_by() == EndedBy::Nobody) {
                    child->end(EndedBy::TimeLimit);
                }
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<LiveChild>> children_;
    bool watching_ = false;
};

LiveChildren& live_children() {
    static auto* children = new LiveChildren;
    return *children;
}

}  // namespace

LiveChild::LiveChild(GSubprocess* process, std::optional<Clock::time_point> deadline, bool outlives_program)
    : process_(G_SUBPROCESS(g_object_ref(process))),
      cancellable_(g_cancellable_new()),
      deadline_(deadline),
      outlives_program_(outlives_program) {
    // No identifier means the child is already reaped; group_ then stays 0, which end must not
    // signal, as kill with 0 reaches the caller's own group.
    if (const char* id = g_subprocess_get_identifier(process)) {
        group_ = std::atoi(id);
    }
}

bool LiveChild::reaped() const { return g_subprocess_get_identifier(process_.get()) == nullptr; }

void LiveChild::end(EndedBy reason) {
    EndedBy none = EndedBy::Nobody;
    // Stored before the kill and the cancel, so a reader woken by either finds the reason. A time
    // limit followed by the program's end stays TimeLimit.
    ended_by_.compare_exchange_strong(none, reason);
    // Once GLib has reaped the child its group may be gone and the number
    // reused, so the group is only signalled while the child is there.
    if (group_ > 0 && !reaped()) {
        ::kill(-group_, SIGKILL);
    }
    g_subprocess_force_exit(process_.get());
    g_cancellable_cancel(cancellable_.get());
}

std::shared_ptr<LiveChild> track_live_child(GSubprocess* process, std::optional<std::chrono::milliseconds> time_limit,
                                            bool outlives_program) {
    std::optional<Clock::time_point> deadline;
    if (time_limit) {
        deadline = Clock::now() + *time_limit;
    }
    auto child = std::make_shared<LiveChild>(process, deadline, outlives_program);
    live_children().track(child);
    return child;
}

bool end_live_children(std::chrono::milliseconds limit) {
    const auto ended = live_children().end_all();
    const auto give_up = Clock::now() + limit;
    const auto all_reaped = [&] {
        return std::all_of(ended.begin(), ended.end(), [](const auto& child) { return child->reaped(); });
    };
    // Reaping is checked before the clock, so a zero limit still succeeds when nothing is left,
    // and an empty list returns true at once.
    while (!all_reaped()) {
        if (Clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace lectaria
