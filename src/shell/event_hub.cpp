/*
 * Keeps the page's event listeners and sends emitted events to them. listen and unlisten maintain
 * the map that deliver reads, posting one message for each listener of the event. Emissions
 * through a sink are moved to the main thread first, which is why the map has no lock.
 */
#include "shell/event_hub.h"

#include <webkit2/webkit2.h>

#include "dispatch/request_codec.h"
#include "shell/main_thread.h"
#include "shell/page_bridge.h"

namespace lectaria::shell {

namespace {

using nlohmann::json;

class MainThreadSink : public EventSink {
public:
    explicit MainThreadSink(std::weak_ptr<EventHub> hub) : hub_(std::move(hub)) {}

    void emit(const std::string& event, const json& payload) override {
        // The work may run after emit has returned and the sink is gone, so it captures its own
        // copies and not the sink.
        run_on_main_thread([hub = hub_, event, payload] {
            if (const auto alive = hub.lock()) {
                alive->deliver(event, payload);
            }
        });
    }

private:
    std::weak_ptr<EventHub> hub_;
};

}  // namespace

std::int64_t EventHub::listen(const std::string& event, std::int64_t handler) {
    // Ids start at 1 and are not reset by forget_all. A late unlisten from an earlier document
    // therefore cannot remove a listener of the new one.
    const std::int64_t id = ++last_event_id_;
    listeners_[event].emplace(id, handler);
    return id;
}

void EventHub::unlisten(const std::string& event, std::int64_t event_id) {
    const auto found = listeners_.find(event);
    if (found == listeners_.end()) {
        return;
    }
    found->second.erase(event_id);
    if (found->second.empty()) {
        listeners_.erase(found);
    }
}

void EventHub::deliver(const std::string& event, const json& payload) const {
    const auto found = listeners_.find(event);
    if (view_ == nullptr || found == listeners_.end()) {
        return;
    }
    for (const auto& [id, handler] : found->second) {
        const json delivery = {{"event", event}, {"id", id}, {"handler", handler}, {"payload", payload}};
        post_to_page(view_, kEventMessage, write_json(delivery));
    }
}

std::shared_ptr<EventSink> EventHub::sink() { return std::make_shared<MainThreadSink>(weak_from_this()); }

}  // namespace lectaria::shell
