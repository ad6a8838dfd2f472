/*
 * Picks a content type by walking a small table of endings and returning the first one that the
 * path ends with. The comparison is case-sensitive and looks only at the very end, so "/logo.PNG"
 * and "/app.js.map" both come out as application/octet-stream.
 */
#include "shell/asset_types.h"

#include <array>
#include <utility>

namespace lectaria::shell {

const char* asset_content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 9> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".woff2", "font/woff2"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : kTypes) {
        if (path.ends_with(extension)) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace lectaria::shell
