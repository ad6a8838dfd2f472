/*
 * Searches fixed places for a usable database file and returns the first that passes, or nothing.
 * The places under the resource folder come first, in list order, then one reached from the
 * executable's folder. A candidate that exists but is refused does not end the search, and the
 * outcome is written to the diagnostics.
 */
#include "db/shipped_database.h"

#include <array>
#include <filesystem>

#include "db/file_facts.h"
#include "platform/diagnostics.h"
#include "platform/path_trust.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// A candidate serves only as a regular file (a FIFO would hold the copy for
// ever) that no other account could have placed or changed, else it is named.
bool usable(const fs::path& candidate) {
    std::error_code error;
    if (!fs::is_regular_file(candidate, error)) {
        return false;
    }
    if (auto closed = closed_to_other_accounts(fs::absolute(candidate, error).string()); !closed) {
        write_diagnostic("[db] Not using the bundled DB at " + candidate.string() + ": " + closed.error().text + ".");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> find_shipped_db(const AppFolders& folders) {
    // This return comes before the executable's place is tried, so that place too is searched only
    // when a resource folder is known.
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
        // A file of 1000 bytes or fewer is passed over before usable() runs, so it leaves no
        // diagnostic.
        if (size <= 1000 || !usable(candidate)) {
            continue;
        }
        write_diagnostic("[db] Found bundled DB at: " + candidate.string() + " (" + std::to_string(size) + " bytes)");
        return candidate.string();
    }
    if (folders.executable_path) {
        const fs::path executable_folder = fs::path(*folders.executable_path).parent_path();
        // A bare program name has an empty parent path, which would make the candidate relative to
        // the working directory.
        if (!executable_folder.empty()) {
            const fs::path candidate = executable_folder / "../Resources/_up_/_up_/data/lectaria.db";
            if (file_exists(candidate) && usable(candidate)) {
                write_diagnostic("[db] Found bundled DB via exe path: " + candidate.string());
                return candidate.string();
            }
        }
    }
    write_diagnostic("[db] Could not find bundled lectaria.db. resource_dir=" + resources.string());
    return std::nullopt;
}

}  // namespace lectaria
