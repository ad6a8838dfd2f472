#include "shell/asset_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/app_origin.h"
#include "shell/asset_types.h"
#include "shell/embedded_resources.h"

namespace lectaria::shell {

namespace {

bool addressed_to_app(WebKitURISchemeRequest* request) {
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const char* host = g_uri_get_host(uri);
    return host != nullptr && std::string_view(host) == kAppHost && g_uri_get_port(uri) == -1;
}

void finish_not_found(WebKitURISchemeRequest* request, const char* path) {
    g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No asset at %s", path);
    webkit_uri_scheme_request_finish_error(request, error);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const auto& policy = *static_cast<const std::string*>(data);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    // kPagePrefix ends without a slash and the path brings its own: "/index.html" becomes
    // "/org/lectaria/Lectaria/page/index.html". For a foreign host the lookup is skipped and the
    // null result takes the not-found branch.
    g_autoptr(GBytes) bytes = addressed_to_app(request)
                                  ? g_resource_lookup_data(page_resource(), (std::string(kPagePrefix) + path).c_str(),
                                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                                  : nullptr;
    if (bytes == nullptr) {
        finish_not_found(request, path.c_str());
        return;
    }
    // The stream keeps its own reference to the bytes, so releasing the local one on return does
    // not cut short a response that is still being read.
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    // The content type goes into the header set: setting the headers drops a
    // separately set content type. The response takes the header set over.
    g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset_content_type(path));
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    // Stealing the pointer leaves the local null, so its automatic cleanup does not free the
    // headers a second time.
    webkit_uri_scheme_response_set_http_headers(response, g_steal_pointer(&headers));
    webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::string content_security_policy) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure context, as an https page would be (the clipboard needs it).
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    // serve_asset reads the policy on each request, long after this call has returned, so it needs
    // storage of its own. WebKit runs the deleter when it lets go of the handler.
    webkit_web_context_register_uri_scheme(context, kAppScheme, serve_asset,
                                           new std::string(std::move(content_security_policy)),
                                           [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace lectaria::shell
