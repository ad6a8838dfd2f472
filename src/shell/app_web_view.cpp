#include "shell/app_web_view.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

#include "shell/app_origin.h"
#include "shell/asset_scheme.h"
#include "shell/page_bridge.h"
#include "shell/plugin_arguments.h"
#include "shell/shell.h"
#include "shell/test_record.h"

namespace lectaria::shell {

namespace {

const char* requested_uri(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

void refuse(WebKitPolicyDecision* decision) {
    // A refusal leaves the window as it was: tests await this record instead.
    const char* uri = requested_uri(decision);
    append_test_record("LECTARIA_TEST_REFUSED_NAVIGATIONS", uri != nullptr ? uri : "");
    webkit_policy_decision_ignore(decision);
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            if (is_app_page(requested_uri(decision))) {
                webkit_policy_decision_use(decision);
            } else {
                refuse(decision);
            }
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: refuse(decision); return TRUE;
        default: return FALSE;
    }
}

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

// The web process settles near 60 MiB on a chapter; past four times that it
// gives its caches back instead of growing with the length of a session.
constexpr guint kWebProcessMemoryLimitMiB = 256;

WebKitWebContext* create_web_context(const ShellConfig& config) {
    g_autoptr(WebKitWebsiteDataManager) data =
        webkit_website_data_manager_new("base-data-directory", config.web_view_data_folder.c_str(),
                                        "base-cache-directory", config.web_view_cache_folder.c_str(), nullptr);
    g_autoptr(WebKitMemoryPressureSettings) memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, kWebProcessMemoryLimitMiB);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                    "memory-pressure-settings", memory, nullptr));
    // One embedded document, never navigated away from: nothing worth caching
    // between pages.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_asset_scheme(context, config.content_security_policy);
    return context;
}

// The page is text and a few line icons: no video, audio, canvas, WebGL or 3D.
// Painted in software it needs no GL stack in the web process (a third of its
// memory), compiles no shaders when a view first shows (hundreds of
// milliseconds on a software GL), and a chapter paints in a few milliseconds.
void configure_for_one_document(WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
    // The one page is never left, so there is no page to go back to.
    webkit_settings_set_enable_page_cache(settings, FALSE);
}

#ifdef LECTARIA_TEST_BUILD
// WebDriver sessions drive the one existing view.
// The session names the product; the view lives as long as the context.
struct AutomationTarget {
    WebKitWebView* view;
    std::string product_name;
};

void allow_automation(WebKitWebContext* context, WebKitWebView* view, const std::string& product_name) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect_data(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
            const auto& target = *static_cast<const AutomationTarget*>(data);
            g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
            webkit_application_info_set_name(info, target.product_name.c_str());
            webkit_automation_session_set_application_info(session, info);
            g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) {
                                 return static_cast<WebKitWebView*>(view);
                             }),
                             target.view);
        }),
        new AutomationTarget{view, product_name},
        [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); }, G_CONNECT_DEFAULT);
}

// "plugin:test|zoom" {level} sets the view's zoom as a reader who zooms the
// page in does. WebDriver's pointer misses its targets on a zoomed view, so the
// tests zoom only to measure.
void add_zoom_plugin(PageBridge& bridge, WebKitWebView* view) {
    bridge.add_plugin("plugin:test|zoom", [view](const nlohmann::json& arguments, const Reply& reply) {
        const auto level = plugin_argument<std::int64_t>(arguments, reply, "level", ParamKind::Integer);
        if (!level) {
            return;
        }
        webkit_web_view_set_zoom_level(view, static_cast<double>(*level));
        reply.resolve(nullptr);
    });
}
#endif

}  // namespace

WebKitWebView* create_app_web_view(const ShellConfig& config, PageBridge& bridge) {
    g_autoptr(WebKitWebContext) context = create_web_context(config);
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    bridge.install(content);
#ifdef LECTARIA_TEST_BUILD
    constexpr gboolean kDrivenByTests = TRUE;
#else
    constexpr gboolean kDrivenByTests = FALSE;
#endif
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "is-controlled-by-automation", kDrivenByTests, nullptr));
#ifdef LECTARIA_TEST_BUILD
    allow_automation(context, view, config.product_name);
    add_zoom_plugin(bridge, view);
#endif
    configure_for_one_document(webkit_web_view_get_settings(view));
    bridge.attach(view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(deny_permission), nullptr);
    return view;
}

}  // namespace lectaria::shell
