/*
 * Works out where the program keeps its data and where it reads its resources. The choice of data
 * home is split from the GLib lookup, so the rule itself depends only on its two arguments.
 */
#include "main/app_paths.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

#include "main/app_identity.h"
#include "platform/executable_path.h"

namespace lectaria {

namespace fs = std::filesystem;

std::optional<std::string> choose_user_data_home(const std::string& configured, const std::string& home) {
    // The emptiness test must come first, since front() on an empty string is undefined.
    if (!configured.empty() && configured.front() == '/') {
        return configured;
    }
    if (!home.empty() && home.front() == '/') {
        return (fs::path(home) / ".local" / "share").string();
    }
    return std::nullopt;
}

std::optional<std::string> user_data_home() {
    const char* configured = g_get_user_data_dir();
    const char* home = g_get_home_dir();
    // A null from GLib becomes an empty string, which the rule treats as not set.
    return choose_user_data_home(configured != nullptr ? configured : "", home != nullptr ? home : "");
}

AppFolders locate_app_folders(const std::optional<std::string>& resource_folder_override) {
    AppFolders folders;
    if (const auto data_home = user_data_home()) {
        folders.data_folder = (fs::path(*data_home) / kApplicationId).string();
    }
    folders.executable_path = executable_path();
    if (resource_folder_override) {
        folders.resource_folder = resource_folder_override;
    } else if (folders.executable_path) {
        const fs::path executable_folder = fs::path(*folders.executable_path).parent_path();
        // For /usr/bin/lectaria this is /usr/bin/../share/lectaria, normalised below to
        // /usr/share/lectaria.
        const fs::path installed_share = executable_folder / ".." / "share" / "lectaria";
        // With an error code, a path that cannot be examined counts as not installed instead of
        // throwing.
        std::error_code error;
        const bool installed = fs::exists(installed_share / "data" / "lectaria.db", error);
        folders.resource_folder = (installed ? installed_share.lexically_normal() : executable_folder).string();
    }
    return folders;
}

}  // namespace lectaria
