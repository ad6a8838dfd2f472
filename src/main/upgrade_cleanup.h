#pragma once

#include <string>
#include <vector>

namespace lectaria {

// What the clean-up after a version change removes and runs, in its order.
struct UpgradeCleanupTargets {
    std::vector<std::string> web_view_folders;
    std::string launch_services_reset;  // run through "sh -c"
    std::string speech_chunk_folder;
    std::string player_kill;  // run through "sh -c"
};

// The literal web-view folders under the home folder (they hold nothing on this
// platform, but the steps run everywhere), then the web view's real cache folder.
UpgradeCleanupTargets upgrade_cleanup_targets(const std::string& home, const std::string& web_view_cache_folder);

std::string version_marker_path(const std::string& home);

// The marker's content trimmed of white space; empty when it cannot be read as UTF-8 text.
std::string read_version_marker(const std::string& home);

// Every step after the log line ignores its own failure, so a start never fails
// here; a marker that cannot be written makes the next start clean up again.
void clear_caches_on_upgrade(const std::string& home, const std::string& old_version,
                             const UpgradeCleanupTargets& targets);

// Runs the clean-up when the marker does not hold this version. True when it ran.
// The marker is read and written without following a link in its place.
bool clean_up_after_version_change(const std::string& home, const UpgradeCleanupTargets& targets);

// The version check of a start, in the user's own home (usable_home: HOME, a
// folder of this user that nobody else can write to). Without such a home it
// is skipped with one line on stderr: the marker is never kept anywhere else.
bool check_version_at_start(const std::string& web_view_cache_folder);

}  // namespace lectaria
