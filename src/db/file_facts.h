#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lectaria {

// Exists means its metadata can be read.
bool file_exists(const std::filesystem::path& path);
std::uintmax_t file_size_or_zero(const std::filesystem::path& path);
std::optional<std::filesystem::file_time_type> modification_time(const std::filesystem::path& path);
void remove_quietly(const std::filesystem::path& path);

}  // namespace lectaria
