#include "main/upgrade_cleanup.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "main/app_identity.h"
#include "platform/diagnostics.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

void remove_tree_quietly(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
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
    std::ifstream in(version_marker_path(home), std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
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
    std::error_code ignored;
    fs::create_directories(home + "/.lectaria", ignored);
    std::ofstream marker(version_marker_path(home), std::ios::binary | std::ios::trunc);
    marker << kAppVersion;
}

bool clean_up_after_version_change(const std::string& home, const UpgradeCleanupTargets& targets) {
    const std::string last_version = read_version_marker(home);
    if (last_version == kAppVersion) {
        return false;
    }
    clear_caches_on_upgrade(home, last_version.empty() ? "fresh" : last_version, targets);
    return true;
}

}  // namespace lectaria
