/*
 * Decides whether files and folders are out of other users' reach, from owner, mode bits and
 * resolved links.
 */
#include "tts/file_trust.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace lectaria {

namespace fs = std::filesystem;

bool belongs_to_user_or_root(const struct stat& info) { return info.st_uid == 0 || info.st_uid == geteuid(); }

// 022 covers the write bits of group and others, so mode 0775 counts as writable by others and
// 0755 does not.
bool others_can_write(const struct stat& info) { return (info.st_mode & 022) != 0; }

Result<fs::path> resolve_links(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return make_error(std::strerror(errno));
    }
    return fs::path(resolved.get());
}

std::optional<fs::path> first_open_folder_above(const fs::path& folder) {
    // The walk skips `folder` itself and the root: for /a/b/c it checks /a/b, then /a.
    for (fs::path parent = folder.parent_path(); parent != parent.root_path(); parent = parent.parent_path()) {
        struct stat above {};
        // A parent that cannot be examined counts as open. The sticky bit excuses only the mode,
        // never a foreign owner: a root-owned folder with mode 1777 passes.
        if (lstat(parent.c_str(), &above) != 0 || !S_ISDIR(above.st_mode) || !belongs_to_user_or_root(above) ||
            ((above.st_mode & S_ISVTX) == 0 && others_can_write(above))) {
            return parent;
        }
    }
    return std::nullopt;
}

}  // namespace lectaria
