/*
 * Compares the version kept in a marker file under the home folder with the running one and, when
 * they differ, deletes cache folders, runs two shell commands and stores the new version.
 * check_version_at_start finds the home and builds the targets, clean_up_after_version_change
 * decides, and clear_caches_on_upgrade does the work. The marker is written last, so a clean-up
 * cut short is repeated at the next start.
 */
#include "main/upgrade_cleanup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "main/app_identity.h"
#include "platform/diagnostics.h"
#include "platform/path_trust.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// The error_code overload reports a failure instead of throwing; a folder that does not exist is
// no error.
void remove_tree_quietly(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

constexpr std::size_t kLongestMarker = 4096;

// The marker's folder, made when missing; only a folder of this user that no
// other account could have placed or changed serves, so nobody else has put a link in it.
bool marker_folder_ready(const std::string& folder) {
    (void)::mkdir(folder.c_str(), 0700);
    // Decides for new and existing folders alike: mkdir fails when the folder is already there, so
    // its result says nothing.
    return own_closed_folder(folder).ok();
}

// Written under a fresh name and renamed over the marker: a link in its place
// is replaced, never followed.
void write_version_marker(const std::string& home) {
    const std::string folder = home + "/.lectaria";
    if (!marker_folder_ready(folder)) {
        return;
    }
    // The temporary file sits in the marker's own folder, so the rename stays within one file
    // system. mkostemp replaces the six X in place, and rename and unlink then use the real name.
    std::string temporary = folder + "/last_version.tmp-XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    const std::string version = kAppVersion;
    // A short write counts as a failure: the temporary file is removed and the old marker stays as
    // it was.
    const bool written = ::write(descriptor, version.data(), version.size()) == static_cast<ssize_t>(version.size());
    ::close(descriptor);
    if (!written || ::rename(temporary.c_str(), version_marker_path(home).c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

void run_through_sh_quietly(const std::string& command) {
    ProcessOptions options;
    options.argv = {"sh", "-c", command};
    options.time_limit = std::chrono::seconds(10);
    (void)run_process(options);
}

}  // namespace

UpgradeCleanupTargets upgrade_cleanup_targets(const std::string& home, const std::string& web_view_cache_folder) {
    const std::string id = kApplicationId;
    return {
        {home + "/Library/WebKit/" + id, home + "/Library/Caches/" + id,
         home + "/Library/Application Support/" + id + "/EBWebView", web_view_cache_folder},
        "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister "
        "-kill -r -domain local 2>/dev/null",
        chunk_folder(),
        stray_player_kill_command(),
    };
}

std::string version_marker_path(const std::string& home) { return home + "/.lectaria/last_version"; }

std::string read_version_marker(const std::string& home) {
    // Neither a link nor a FIFO in its place is read.
    const int descriptor = ::open(version_marker_path(home).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    struct stat facts {};
    std::array<char, kLongestMarker> buffer{};
    ssize_t length = -1;
    // The check is made on the open descriptor, so it concerns the very file that is read. For
    // anything but a regular file, length stays -1 and the result is empty.
    if (::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode)) {
        length = ::read(descriptor, buffer.data(), buffer.size());
    }
    ::close(descriptor);
    if (length < 0) {
        return {};
    }
    const std::string text(buffer.data(), static_cast<std::size_t>(length));
    if (!is_valid_utf8(text)) {
        return {};
    }
    return std::string(trim_white_space(text));
}

void clear_caches_on_upgrade(const std::string& home, const std::string& old_version,
                             const UpgradeCleanupTargets& targets) {
    write_diagnostic("[upgrade] Version changed: " + old_version + " \u2192 " + kAppVersion + ". Clearing caches.");
    for (const std::string& folder : targets.web_view_folders) {
        remove_tree_quietly(folder);
    }
    run_through_sh_quietly(targets.launch_services_reset);
    remove_tree_quietly(targets.speech_chunk_folder);
    remove_shared_chunk_folder();
    run_through_sh_quietly(targets.player_kill);
    write_version_marker(home);
}

bool clean_up_after_version_change(const std::string& home, const UpgradeCleanupTargets& targets) {
    const std::string last_version = read_version_marker(home);
    // Any difference counts, also a step back: a marker of 2.0 under a program of 1.9 starts the
    // clean-up. A missing or unreadable marker reads as empty and is treated as a fresh start.
    if (last_version == kAppVersion) {
        return false;
    }
    clear_caches_on_upgrade(home, last_version.empty() ? "fresh" : last_version, targets);
    return true;
}

bool check_version_at_start(const std::string& web_view_cache_folder) {
    const auto home = usable_home();
    if (!home) {
        write_diagnostic(
            "[upgrade] No home folder of this user that others cannot write to (HOME unset or open to others): "
            "the version check is skipped.");
        return false;
    }
    return clean_up_after_version_change(*home, upgrade_cleanup_targets(*home, web_view_cache_folder));
}

}  // namespace lectaria
