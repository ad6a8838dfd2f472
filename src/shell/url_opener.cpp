#include "shell/url_opener.h"

#include <gio/gio.h>

#include <string_view>

#include "shell/page_bridge.h"
#include "shell/plugin_arguments.h"

#ifdef LECTARIA_TEST_BUILD
#include <cstdlib>
#include <fstream>
#endif

namespace lectaria::shell {

namespace {

// The open scope "^https?://".
bool in_open_scope(std::string_view address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

void launch_default_browser(const std::string& address, const Reply& reply) {
#ifdef LECTARIA_TEST_BUILD
    // Tests record the hand-over instead of starting a browser.
    if (const char* record = std::getenv("LECTARIA_TEST_OPENED_URLS")) {
        std::ofstream(record, std::ios::app) << address << '\n';
        reply.resolve(nullptr);
        return;
    }
#endif
    g_app_info_launch_default_for_uri_async(
        address.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<Reply*>(data);
            GError* error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                pending->resolve(nullptr);
            } else {
                pending->reject(std::string("Failed to open the address: ") + error->message);
                g_error_free(error);
            }
            delete pending;
        },
        new Reply(reply));
}

}  // namespace

void add_url_opener(PageBridge& bridge) {
    bridge.add_plugin("plugin:shell|open", [](const nlohmann::json& arguments, const Reply& reply) {
        const auto address = plugin_argument<std::string>(arguments, reply, "path", ParamKind::Text);
        if (!address) {
            return;
        }
        const auto program = plugin_argument<std::optional<std::string>>(arguments, reply, "with", ParamKind::OptionalText);
        if (!program) {
            return;
        }
        if (*program) {
            reply.reject("Opening with a named program is not allowed");
            return;
        }
        if (!in_open_scope(*address)) {
            reply.reject("Not allowed to open " + *address + ": only http:// and https:// addresses are opened");
            return;
        }
        launch_default_browser(*address, reply);
    });
}

}  // namespace lectaria::shell
