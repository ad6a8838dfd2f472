/*
 * Creates folders with mkdir one level at a time and narrows modes with chmod;
 * create_private_folder reports a failure through errno, restrict_to_owner reports none.
 */
#include "platform/private_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace lectaria {

namespace fs = std::filesystem;

Error system_error_text() { return make_error(std::strerror(errno)); }

Status create_private_folder(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // An existing parent is accepted and keeps its mode.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return system_error_text();
        }
    }
    struct stat facts {};
    if (::stat(folder.c_str(), &facts) != 0) {
        return system_error_text();
    }
    if (!S_ISDIR(facts.st_mode)) {
        // The stat succeeded, so errno is set by hand for system_error_text to read.
        errno = ENOTDIR;
        return system_error_text();
    }
    if ((facts.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return system_error_text();
    }
    return {};
}

void restrict_to_owner(const fs::path& file) {
    struct stat facts {};
    // With lstat a link is left alone, since chmod would follow it to its target.
    if (::lstat(file.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && (facts.st_mode & 077) != 0) {
        (void)::chmod(file.c_str(), 0600);
    }
}

}  // namespace lectaria
