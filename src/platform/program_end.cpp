/*
 * Holds one process-wide record of the thread that ends the program. The announcement sets it
 * under a mutex and then wakes the sleepers; the queries and pauses read it under the same mutex,
 * so a pause either sees the announcement before sleeping or is woken by it.
 */
#include "platform/program_end.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace lectaria {

namespace {

struct ProgramEnd {
    std::mutex mutex;
    std::condition_variable announced;
    std::optional<std::thread::id> ending_thread;
};

// Never destroyed: threads that nobody waits for may still ask after main has returned.
ProgramEnd& program_end() {
    static auto* end = new ProgramEnd;
    return *end;
}

}  // namespace

void announce_program_end() {
    ProgramEnd& end = program_end();
    {
        std::lock_guard<std::mutex> lock(end.mutex);
        // A repeated announcement keeps the first thread's id, so the right to start children
        // never moves.
        if (!end.ending_thread) {
            end.ending_thread = std::this_thread::get_id();
        }
    }
    end.announced.notify_all();
}

bool program_is_ending() {
    ProgramEnd& end = program_end();
    std::lock_guard<std::mutex> lock(end.mutex);
    return end.ending_thread.has_value();
}

bool may_start_children() {
    ProgramEnd& end = program_end();
    std::lock_guard<std::mutex> lock(end.mutex);
    return !end.ending_thread || *end.ending_thread == std::this_thread::get_id();
}

bool pause_unless_ending(std::chrono::milliseconds duration) {
    ProgramEnd& end = program_end();
    std::unique_lock<std::mutex> lock(end.mutex);
    // The predicate's value comes back: false after a full sleep, hence the negation.
    return !end.announced.wait_for(lock, duration, [&] { return end.ending_thread.has_value(); });
}

}  // namespace lectaria
