#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace lectaria::shell {

class PageBridge;
struct ShellConfig;

// The view of the app's page: a web context of its own that serves app:// and
// keeps its files in the configured folders, the bridge installed, navigation
// away from the app's page and new windows refused, permission requests denied.
// In the test build WebDriver may drive it.
WebKitWebView* create_app_web_view(const ShellConfig& config, PageBridge& bridge);

}  // namespace lectaria::shell
