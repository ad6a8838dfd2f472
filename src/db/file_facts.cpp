#include "db/file_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lectaria {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
    std::error_code error;
    (void)fs::status(path, error);
    return !error;
}

std::uintmax_t file_size_or_zero(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

std::optional<fs::file_time_type> modification_time(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return time;
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

namespace {

Error errno_error(const std::string& what) { return make_error(what + ": " + std::strerror(errno)); }

Status sync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return errno_error(path.string());
    }
    const int rc = ::fsync(fd);
    const int saved = errno;
    ::close(fd);
    if (rc != 0) {
        errno = saved;
        return errno_error(path.string());
    }
    return {};
}

}  // namespace

Status copy_file_atomically(const fs::path& from, const fs::path& to) {
    fs::path temporary = to;
    temporary += ".partial";
    std::error_code error;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (error) {
        remove_quietly(temporary);
        return make_error(error.message());
    }
    if (auto synced = sync_path(temporary, O_RDONLY); !synced) {
        remove_quietly(temporary);
        return synced;
    }
    fs::rename(temporary, to, error);
    if (error) {
        remove_quietly(temporary);
        return make_error(error.message());
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    (void)sync_path(to.parent_path().empty() ? fs::path(".") : to.parent_path(), O_RDONLY | O_DIRECTORY);
    return {};
}

}  // namespace lectaria
