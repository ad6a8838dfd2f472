/*
 * Registers a plugin that decodes its arguments, asks open_refusal about the address and hands an
 * accepted one to GIO. Bad arguments and refusals are answered at once; a launch is answered later
 * from GIO's callback.
 */
#include "shell/url_opener.h"

#include <gio/gio.h>

#include <memory>

#include "shell/open_scope.h"
#include "shell/page_bridge.h"
#include "shell/plugin_arguments.h"
#include "shell/test_record.h"

namespace lectaria::shell {

namespace {

void launch_default_browser(const std::string& address, const Reply& reply) {
    // Tests record the hand-over instead of starting a browser.
    if (append_test_record("LECTARIA_TEST_OPENED_URLS", address)) {
        reply.resolve(nullptr);
        return;
    }
    g_app_info_launch_default_for_uri_async(
        address.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Takes over the copy allocated for this callback and frees it on both outcomes. That
            // copy keeps the request open while the launch runs; without it the request would be
            // rejected as dropped.
            const std::unique_ptr<Reply> pending(static_cast<Reply*>(data));
            g_autoptr(GError) error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) {
                pending->resolve(nullptr);
            } else {
                pending->reject(std::string("Failed to open the address: ") + error->message);
            }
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
        // Two layers of optional: the outer is empty when decoding failed and the request is
        // already rejected, the inner when no program was given.
        const auto program =
            plugin_argument<std::optional<std::string>>(arguments, reply, "with", ParamKind::OptionalText);
        if (!program) {
            return;
        }
        if (const auto refusal = open_refusal(*address, program->has_value())) {
            reply.reject(*refusal);
            return;
        }
        launch_default_browser(*address, reply);
    });
}

}  // namespace lectaria::shell
