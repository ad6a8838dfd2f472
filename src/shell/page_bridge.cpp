#include "shell/page_bridge.h"

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/app_origin.h"
#include "shell/embedded_resources.h"

namespace lectaria::shell {

namespace {

using nlohmann::json;

constexpr const char* kChannel = "lectaria";
constexpr std::string_view kPluginPrefix = "plugin:";

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world != nullptr
            ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               app_page_patterns(), nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_page_patterns(), nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

void PageBridge::add_plugin(std::string name, PluginHandler handler) {
    plugins_.insert_or_assign(std::move(name), std::move(handler));
}

void PageBridge::install(WebKitUserContentManager* manager) {
    add_top_frame_script(manager, shell_script("page_bridge.js"), nullptr);
    add_top_frame_script(manager, shell_script("bridge_relay.js"), kBridgeWorld);
    g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                         static_cast<const PageBridge*>(data)->route(value, reply);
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
        Reply(channel, values, "").reject("IPC is open only to the app's own page");
        return;
    }
    json request;
    if (jsc_value_is_string(message)) {
        char* text = jsc_value_to_string(message);
        request = json::parse(text, nullptr, false);
        g_free(text);
    }
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        Reply(channel, values, "").reject("Malformed request: expected {\"cmd\": name, \"args\": value}");
        return;
    }
    std::string name = request["cmd"].get<std::string>();
    json arguments = request.value("args", json::object());
    Reply reply(channel, values, name);
    if (!std::string_view(name).starts_with(kPluginPrefix)) {
        command_handler_(std::move(name), std::move(arguments), std::move(reply));
        return;
    }
    const auto plugin = plugins_.find(name);
    if (plugin == plugins_.end()) {
        reply.answer(std::nullopt);
        return;
    }
    plugin->second(arguments, reply);
}

void post_to_page(WebKitWebView* view, const char* type, const std::string& detail) {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "type", "s", type);
    g_variant_dict_insert(&arguments, "detail", "s", detail.c_str());
    webkit_web_view_call_async_javascript_function(
        view, "document.dispatchEvent(new CustomEvent(type, { detail }));", -1, g_variant_dict_end(&arguments),
        kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace lectaria::shell
