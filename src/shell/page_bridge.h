#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/reply.h"

typedef struct _JSCValue JSCValue;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace lectaria::shell {

// The shell's own script world: the message channel to the program is
// reachable only from there, and the shell injects its relay there only in
// the app's top-level page.
inline constexpr const char* kBridgeWorld = "lectaria";
inline constexpr const char* kEventMessage = "lectaria:event";

// Plugins run on the main thread; the command handler is called there too and
// decides where the command runs.
using PluginHandler = std::function<void(const nlohmann::json& arguments, const Reply& reply)>;
using CommandHandler = std::function<void(std::string name, nlohmann::json arguments, Reply reply)>;

// Takes the page's requests: names beginning "plugin:" go to the shell's own
// plugins, every other name to the command handler.
class PageBridge {
public:
    void add_plugin(std::string name, PluginHandler handler);
    void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }

    void install(WebKitUserContentManager* manager);
    void attach(WebKitWebView* view) { view_ = view; }

private:
    void route(JSCValue* message, WebKitScriptMessageReply* channel) const;

    WebKitWebView* view_ = nullptr;
    CommandHandler command_handler_;
    std::map<std::string, PluginHandler, std::less<>> plugins_;
};

// Dispatches a DOM event of this type, carrying the text as its detail, to the
// page through the shell's script world.
void post_to_page(WebKitWebView* view, const char* type, const std::string& detail);

}  // namespace lectaria::shell
