#pragma once

#include <optional>
#include <string>

#include "db/app_folders.h"

namespace lectaria {

// The data folder is the XDG data home joined with the application id. The
// resource folder is the installed share folder when it holds the content
// database, else the executable's folder (a plain build tree), unless given.
AppFolders locate_app_folders(const std::optional<std::string>& resource_folder_override);

// The XDG data home: the configured one when it is an absolute path, else the
// home folder's ".local/share" (a relative XDG_DATA_HOME is to be ignored, as
// the XDG base-directory rules say). Nothing when neither is absolute.
std::optional<std::string> user_data_home();
std::optional<std::string> choose_user_data_home(const std::string& configured, const std::string& home);

}  // namespace lectaria
