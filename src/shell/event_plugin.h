#pragma once

#include <memory>

namespace lectaria::shell {

class EventHub;
class PageBridge;

// "plugin:event|listen" and "plugin:event|unlisten".
void add_event_plugin(PageBridge& bridge, const std::shared_ptr<EventHub>& hub);

}  // namespace lectaria::shell
