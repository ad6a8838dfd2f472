#include "main/app_paths.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "main/app_identity.h"

namespace lectaria {

namespace fs = std::filesystem;

std::optional<std::string> executable_path() {
    std::error_code error;
    const auto path = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path.string();
}

AppFolders locate_app_folders(const std::optional<std::string>& resource_folder_override) {
    AppFolders folders;
    const char* data_home = g_get_user_data_dir();
    if (data_home != nullptr && *data_home != '\0') {
        folders.data_folder = (fs::path(data_home) / kApplicationId).string();
    }
    folders.executable_path = executable_path();
    if (resource_folder_override) {
        folders.resource_folder = resource_folder_override;
    } else if (folders.executable_path) {
        const fs::path executable_folder = fs::path(*folders.executable_path).parent_path();
        const fs::path installed_share = executable_folder / ".." / "share" / "lectaria";
        std::error_code error;
        const bool installed = fs::exists(installed_share / "data" / "lectaria.db", error);
        folders.resource_folder = (installed ? installed_share.lexically_normal() : executable_folder).string();
    }
    return folders;
}

}  // namespace lectaria
