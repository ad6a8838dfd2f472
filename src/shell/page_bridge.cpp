/*
 * Carries requests from the page to native handlers and sends events back. install injects two
 * scripts and opens the message channel; each message reaches route, which checks the page's
 * address, parses the text and picks a plugin by its full name or the general command handler.
 * post_to_page goes the other way by dispatching a DOM event. While view_ is null, route rejects
 * every message.
 */
#include "shell/page_bridge.h"

#include <webkit2/webkit2.h>

#include <string_view>

#include "dispatch/request_codec.h"
#include "platform/fixed_texts.h"
#include "shell/app_origin.h"
#include "shell/embedded_resources.h"

namespace lectaria::shell {

namespace {

constexpr const char* kChannel = "lectaria";
constexpr std::string_view kPluginPrefix = "plugin:";

// The script runs at document start, ahead of the page's own scripts. A null world means the
// page's own script world; a named one is isolated, sharing the DOM with the page but not its
// JavaScript variables.
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    g_autoptr(WebKitUserScript) script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, app_page_patterns(),
                                               nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_page_patterns(), nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

// The whole message text, NUL bytes included: a C string would end at the first
// one and hide what follows it from the codec.
Result<Request> read_request(JSCValue* message) {
    if (!jsc_value_is_string(message)) {
        return make_error(kMalformedRequestText);
    }
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return parse_request(std::string_view(data != nullptr ? data : "", size));
}

}  // namespace

void PageBridge::add_plugin(std::string name, PluginHandler handler) {
    // Registering a name again replaces the earlier handler.
    plugins_.insert_or_assign(std::move(name), std::move(handler));
}

void PageBridge::install(WebKitUserContentManager* manager) {
    add_top_frame_script(manager, shell_script("page_bridge.js"), nullptr);
    // The relay runs in the same world that the message handler is registered for below. The
    // page's world does not get that handler, so page scripts have to go through the relay.
    add_top_frame_script(manager, shell_script("bridge_relay.js"), kBridgeWorld);
    // The signal detail must equal the registered channel name, and connecting before registering
    // leaves no gap in which a message finds no handler. The bridge is passed as a bare pointer,
    // so it must outlive the manager's use of this signal.
    g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                         static_cast<const PageBridge*>(data)->route(value, reply);
                         // TRUE tells WebKit that the reply is taken care of, even if it is sent
                         // later.
                         return TRUE;
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel, kBridgeWorld);
}

void PageBridge::route(JSCValue* message, WebKitScriptMessageReply* channel) const {
    JSCContext* values = jsc_value_get_context(message);
    // The relay exists only in the app's top-level page; this also holds should
    // the view ever have left it.
    if (view_ == nullptr || !is_app_page(webkit_web_view_get_uri(view_))) {
        Reply(channel, values, "").reject(kForeignPageText);
        return;
    }
    auto request = read_request(message);
    if (!request) {
        Reply(channel, values, "").reject(request.error().text);
        return;
    }
    // Built before the command branch moves the name out of the request.
    Reply reply(channel, values, request->name);
    if (!std::string_view(request->name).starts_with(kPluginPrefix)) {
        command_handler_(std::move(request->name), std::move(request->arguments), std::move(reply));
        return;
    }
    const auto plugin = plugins_.find(request->name);
    if (plugin == plugins_.end()) {
        reply.answer(std::nullopt);
        return;
    }
    // Request and reply are locals lent by reference, so a plugin that answers later must copy
    // what it needs. The command handler, in contrast, is handed them by move.
    plugin->second(request->arguments, reply);
}

void post_to_page(WebKitWebView* view, const char* type, const std::string& detail) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "type", "s", type);
    g_variant_dict_insert(&arguments, "detail", "s", detail.c_str());
    // Type and detail travel as named arguments and not as script text, so quotes or backslashes
    // in a payload need no escaping. There is no callback, so a failed dispatch goes unreported.
    // The event is raised in kBridgeWorld, where the relay runs.
    webkit_web_view_call_async_javascript_function(view, "document.dispatchEvent(new CustomEvent(type, { detail }));",
                                                   -1, g_variant_dict_end(&arguments), kBridgeWorld, nullptr, nullptr,
                                                   nullptr, nullptr);
}

}  // namespace lectaria::shell
