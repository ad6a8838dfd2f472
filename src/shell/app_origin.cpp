/*
 * Decides whether an address belongs to the app's own page, and supplies the address to open and
 * the script patterns for that origin. is_app_page parses the text once and passes the GUri to the
 * origin checks, so scheme, host and port are compared as parts and not as a string prefix; the
 * path is not looked at. With LECTARIA_DEV_SERVER defined, a loopback server counts as the app's
 * page too.
 */
#include "shell/app_origin.h"

#include <glib.h>

#include <string_view>

namespace lectaria::shell {

namespace {

#ifdef LECTARIA_DEV_SERVER
constexpr int kDevServerPort = 5173;

bool is_dev_server(GUri* uri) {
    const std::string_view host = g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
    return std::string_view(g_uri_get_scheme(uri)) == "http" && (host == "localhost" || host == "127.0.0.1") &&
           g_uri_get_port(uri) == kDevServerPort;
}
#endif

bool is_app_origin(GUri* uri) {
    const char* host = g_uri_get_host(uri);
    return std::string_view(g_uri_get_scheme(uri)) == kAppScheme && host != nullptr &&
           std::string_view(host) == kAppHost && g_uri_get_port(uri) == -1 && g_uri_get_userinfo(uri) == nullptr;
}

}  // namespace

const char* page_uri() {
#ifdef LECTARIA_DEV_SERVER
    return "http://localhost:5173/";
#else
    return "app://lectaria/index.html";
#endif
}

bool is_app_page(const char* uri) {
    if (uri == nullptr) {
        return false;
    }
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) {
        return false;
    }
#ifdef LECTARIA_DEV_SERVER
    if (is_dev_server(parsed)) {
        return true;
    }
#endif
    return is_app_origin(parsed);
}

const char* const* app_page_patterns() {
#ifdef LECTARIA_DEV_SERVER
    static const char* const patterns[] = {"app://lectaria/*", "http://localhost:5173/*", "http://127.0.0.1:5173/*",
                                           nullptr};
#else
    static const char* const patterns[] = {"app://lectaria/*", nullptr};
#endif
    return patterns;
}

}  // namespace lectaria::shell
