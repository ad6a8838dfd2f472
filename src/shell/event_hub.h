#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dispatch/shell_handle.h"

typedef struct _WebKitWebView WebKitWebView;

namespace lectaria::shell {

// The page's event listeners and the delivery of emitted events to them. Lives
// on the main thread; events emitted elsewhere reach it through its sink.
class EventHub : public std::enable_shared_from_this<EventHub> {
public:
    void attach(WebKitWebView* view) { view_ = view; }

    std::int64_t listen(const std::string& event, std::int64_t handler);
    void unlisten(const std::string& event, std::int64_t event_id);
    // A new document has no listeners yet.
    void forget_all() { listeners_.clear(); }

    void deliver(const std::string& event, const nlohmann::json& payload) const;

    // For the shell handle: emits from any thread, delivers on the main thread,
    // and drops events once the hub is gone.
    std::shared_ptr<EventSink> sink();

private:
    WebKitWebView* view_ = nullptr;
    std::int64_t last_event_id_ = 0;
    // event name -> (event id -> the page's callback id)
    std::map<std::string, std::map<std::int64_t, std::int64_t>, std::less<>> listeners_;
};

}  // namespace lectaria::shell
