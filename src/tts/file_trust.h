#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"

namespace lectaria {

// What the program runs or runs from must be out of other users' reach: it
// belongs to this user or to root, and nobody else may write to it.
bool belongs_to_user_or_root(const struct stat& info);
bool others_can_write(const struct stat& info);

// The path with every link resolved; why not (the system's text) when it leads nowhere.
Result<std::filesystem::path> resolve_links(const std::string& path);

// The first folder above `folder` (a resolved path) that another user could
// change: one of another user, or writable by others without the sticky bit
// (whoever controls it could swap what lies below). Nothing when all are closed.
std::optional<std::filesystem::path> first_open_folder_above(const std::filesystem::path& folder);

}  // namespace lectaria
