#include "db/shipped_database.h"

#include <array>
#include <filesystem>

#include "db/file_facts.h"
#include "platform/diagnostics.h"

namespace lectaria {

namespace fs = std::filesystem;

std::optional<std::string> find_shipped_db(const AppFolders& folders) {
    if (!folders.resource_folder) {
        return std::nullopt;
    }
    constexpr std::array<const char*, 4> kUnderResources = {"_up_/_up_/data/lectaria.db", "../../data/lectaria.db",
                                                            "data/lectaria.db", "lectaria.db"};
    const fs::path resources(*folders.resource_folder);
    for (const char* relative : kUnderResources) {
        const fs::path candidate = resources / relative;
        if (!file_exists(candidate)) {
            continue;
        }
        const auto size = file_size_or_zero(candidate);
        if (size <= 1000) {
            continue;
        }
        write_diagnostic("[db] Found bundled DB at: " + candidate.string() + " (" + std::to_string(size) + " bytes)");
        return candidate.string();
    }
    if (folders.executable_path) {
        const fs::path executable_folder = fs::path(*folders.executable_path).parent_path();
        if (!executable_folder.empty()) {
            const fs::path candidate = executable_folder / "../Resources/_up_/_up_/data/lectaria.db";
            if (file_exists(candidate)) {
                write_diagnostic("[db] Found bundled DB via exe path: " + candidate.string());
                return candidate.string();
            }
        }
    }
    write_diagnostic("[db] Could not find bundled lectaria.db. resource_dir=" + resources.string());
    return std::nullopt;
}

}  // namespace lectaria
