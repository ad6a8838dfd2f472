#include "shell/embedded_resources.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <stdexcept>

extern "C" {
GResource* lectaria_page_get_resource(void);
GResource* lectaria_shell_get_resource(void);
}

namespace lectaria::shell {

namespace {
constexpr const char* kShellPrefix = "/org/lectaria/Lectaria/shell/";
}

GResource* page_resource() { return lectaria_page_get_resource(); }

std::string shell_script(const char* name) {
    const std::string path = std::string(kShellPrefix) + name;
    g_autoptr(GBytes) bytes =
        g_resource_lookup_data(lectaria_shell_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        // Compiled in by the build: its absence is a build fault, not a runtime condition.
        throw std::logic_error("missing embedded script " + path);
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return std::string(data, size);
}

GdkPixbuf* window_icon() {
    g_autoptr(GInputStream) stream = g_resource_open_stream(
        lectaria_shell_get_resource(), "/org/lectaria/Lectaria/shell/16x16.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    return gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
}

}  // namespace lectaria::shell
