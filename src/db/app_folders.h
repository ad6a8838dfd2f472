#pragma once

#include <optional>
#include <string>

#include "platform/result.h"

namespace lectaria {

// The folders the running program knows about, as its shell reports them.
struct AppFolders {
    Result<std::string> data_folder = make_error("The data folder is unknown");
    std::optional<std::string> resource_folder;
    std::optional<std::string> executable_path;
};

}  // namespace lectaria
