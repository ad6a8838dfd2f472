#pragma once

#include <optional>
#include <string>

#include "db/app_folders.h"

namespace lectaria {

// The data folder is the XDG data home joined with the application id. The
// resource folder is the installed share folder when it holds the content
// database, else the executable's folder (a plain build tree), unless given.
AppFolders locate_app_folders(const std::optional<std::string>& resource_folder_override);

std::optional<std::string> executable_path();

}  // namespace lectaria
