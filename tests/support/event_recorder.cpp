/*
 * Collects events under one mutex and wakes waiters through a condition variable, so a test can
 * block until the list satisfies its predicate.
 */
#include "support/event_recorder.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/eventually.h"

namespace lectaria::testing {

void EventRecorder::emit(const std::string& event, const nlohmann::json& payload) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({event, payload});
    }
    changed_.notify_all();
}

std::vector<EventRecorder::Event> EventRecorder::wait_until(
    const std::function<bool(const std::vector<Event>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs with the mutex held, so it must not call events() or emit() on this
    // recorder.
    const bool reached = changed_.wait_for(lock, slowed(std::chrono::seconds(30)), [&] { return done(events_); });
    EXPECT_TRUE(reached) << "gave up waiting for events; " << events_.size() << " arrived";
    return events_;
}

std::vector<EventRecorder::Event> EventRecorder::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

}  // namespace lectaria::testing
