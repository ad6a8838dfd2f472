#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/shell_handle.h"

namespace lectaria::testing {

// Keeps every event emitted, from any thread.
class EventRecorder : public EventSink {
public:
    struct Event {
        std::string name;
        nlohmann::json payload;
    };

    void emit(const std::string& event, const nlohmann::json& payload) override;

    // The events so far once `done` holds for them (waiting up to 30 s); fails the test otherwise.
    std::vector<Event> wait_until(const std::function<bool(const std::vector<Event>&)>& done);
    std::vector<Event> events() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

}  // namespace lectaria::testing
