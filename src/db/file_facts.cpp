/*
 * Wraps filesystem calls in their error_code forms, so a failure comes back as a plain value and
 * not as an exception.
 */
#include "db/file_facts.h"

#include <system_error>

namespace lectaria {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
    std::error_code error;
    (void)fs::status(path, error);
    // status follows links, so a dangling symbolic link counts as absent.
    return !error;
}

std::uintmax_t file_size_or_zero(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A missing file and an empty one both give 0.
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

}  // namespace lectaria
