#pragma once

namespace lectaria::shell {

// The page is served under its own scheme and host; the bridge and IPC exist
// only for documents of this origin.
inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppHost = "lectaria";
inline constexpr const char* kAppOrigin = "app://lectaria";

// The address the window opens.
const char* page_uri();

// True for an address of the app's own page (in a development build also of the
// development server on loopback port 5173).
bool is_app_page(const char* uri);

// User-script patterns that match exactly the app's own page, ending with nullptr.
const char* const* app_page_patterns();

}  // namespace lectaria::shell
