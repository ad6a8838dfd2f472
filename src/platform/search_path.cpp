/*
 * Keeps PATH as first read and builds each new PATH from that copy, so a second folder replaces
 * the first: "/a", then "/b", on "/usr/bin" gives "/b:/usr/bin".
 */
#include "platform/search_path.h"

#include <glib.h>

#include <cstdlib>

namespace lectaria {

const std::string& path_as_given() {
    static const std::string given = [] {
        const char* path = std::getenv("PATH");
        return std::string(path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin");
    }();
    return given;
}

void put_first_on_path(const std::string& folder) { g_setenv("PATH", (folder + ":" + path_as_given()).c_str(), TRUE); }

bool program_on_path(const std::string& name) {
    g_autofree gchar* found = g_find_program_in_path(name.c_str());
    return found != nullptr;
}

}  // namespace lectaria
