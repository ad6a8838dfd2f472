/*
 * Reads files out of two GResource bundles linked into the program, one with the page and one with
 * the shell's scripts and icon. Text goes through embedded_text, which throws when a path is
 * missing, whereas window_icon reports failure as nullptr.
 */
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

std::string embedded_text(GResource* resource, const std::string& path) {
    g_autoptr(GBytes) bytes = g_resource_lookup_data(resource, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) {
        // Compiled in by the build: its absence is a build fault, not a runtime condition.
        throw std::logic_error("missing embedded file " + path);
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // Copying by length keeps NUL bytes, and the copy stays valid after the GBytes is released on
    // return.
    return std::string(data, size);
}

}  // namespace

GResource* page_resource() { return lectaria_page_get_resource(); }

std::string page_file(const char* path) { return embedded_text(page_resource(), std::string(kPagePrefix) + path); }

std::string shell_script(const char* name) {
    return embedded_text(lectaria_shell_get_resource(), std::string(kShellPrefix) + name);
}

GdkPixbuf* window_icon() {
    g_autoptr(GInputStream) stream = g_resource_open_stream(
        lectaria_shell_get_resource(), "/org/lectaria/Lectaria/shell/16x16.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    // The caller owns the returned reference. Image data that cannot be decoded also gives
    // nullptr, so callers must be ready for it.
    return gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
}

}  // namespace lectaria::shell
