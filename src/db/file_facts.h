#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/result.h"

namespace lectaria {

// Exists means its metadata can be read.
bool file_exists(const std::filesystem::path& path);
std::uintmax_t file_size_or_zero(const std::filesystem::path& path);
std::optional<std::filesystem::file_time_type> modification_time(const std::filesystem::path& path);
void remove_quietly(const std::filesystem::path& path);

// Copies through a temporary file in the target's folder that is flushed to disk
// and renamed over the target, so a crash never leaves a half-written target.
Status copy_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace lectaria
