#pragma once

#include <optional>
#include <string>

#include "db/app_folders.h"

namespace lectaria {

// The content database shipped with the program, or nothing; reports where it looked.
std::optional<std::string> find_shipped_db(const AppFolders& folders);

}  // namespace lectaria
