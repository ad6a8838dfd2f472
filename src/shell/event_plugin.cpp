/*
 * Lets the page subscribe to events and leave them again through two commands registered on the
 * bridge. Each handler reads its arguments in turn, then calls the hub and resolves the reply.
 * Both capture the shared pointer, so the hub lives as long as either handler does.
 */
#include "shell/event_plugin.h"

#include "shell/event_hub.h"
#include "shell/page_bridge.h"
#include "shell/plugin_arguments.h"

namespace lectaria::shell {

void add_event_plugin(PageBridge& bridge, const std::shared_ptr<EventHub>& hub) {
    // Events go to every listener whatever its target: the program has one window.
    bridge.add_plugin("plugin:event|listen", [hub](const nlohmann::json& arguments, const Reply& reply) {
        const auto event = plugin_argument<std::string>(arguments, reply, "event", ParamKind::Text);
        if (!event) {
            return;
        }
        const auto handler = plugin_argument<std::int64_t>(arguments, reply, "handler", ParamKind::Integer);
        if (!handler) {
            return;
        }
        // The page gets the new event id back and must send it as "eventId", with the same event
        // name, to unlisten.
        reply.resolve(hub->listen(*event, *handler));
    });
    bridge.add_plugin("plugin:event|unlisten", [hub](const nlohmann::json& arguments, const Reply& reply) {
        const auto event = plugin_argument<std::string>(arguments, reply, "event", ParamKind::Text);
        if (!event) {
            return;
        }
        const auto event_id = plugin_argument<std::int64_t>(arguments, reply, "eventId", ParamKind::Integer);
        if (!event_id) {
            return;
        }
        hub->unlisten(*event, *event_id);
        // An unknown name or id resolves the same way, because the hub ignores it.
        reply.resolve(nullptr);
    });
}

}  // namespace lectaria::shell
