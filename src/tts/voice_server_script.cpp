#include "tts/voice_server_script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/executable_path.h"
#include "platform/result.h"
#include "platform/unicode_text.h"
#include "tts/file_trust.h"
#include "tts/tts_folders.h"
#include "tts/voice_programs.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

Status closed_to_others(const fs::path& path, const std::string& subject) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return make_error(subject + " cannot be read: " + std::strerror(errno));
    }
    if (!belongs_to_user_or_root(info)) {
        return make_error(subject + " belongs to another user");
    }
    if (others_can_write(info)) {
        return make_error(subject + " is writable by other users");
    }
    return {};
}

// The script's resolved path, or why it must not run.
Result<fs::path> runnable_script(const std::string& candidate) {
    auto resolved = resolve_links(candidate);
    if (!resolved) {
        return make_error("it leads nowhere: " + resolved.error().text);
    }
    const fs::path script = std::move(*resolved);
    struct stat info {};
    if (lstat(script.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return make_error("it is not a regular file");
    }
    TRY(closed_to_others(script, "it"));
    const fs::path folder = script.parent_path();
    TRY(closed_to_others(folder, "its folder " + decode_lossy(folder.string())));
    if (const auto open = first_open_folder_above(folder)) {
        return make_error("the folder " + decode_lossy(open->string()) + " above it is open to other users");
    }
    return script;
}

}  // namespace

std::vector<std::string> server_script_candidates() {
    std::vector<std::string> candidates;
    const auto executable = executable_path();
    const fs::path folder = executable ? fs::path(*executable).parent_path() : fs::path();
    if (!folder.empty()) {
        candidates.push_back((folder / "../Resources" / "_up_/_up_/services/piper-tts/server.py").string());
        candidates.push_back((folder / "piper/server.py").string());
        candidates.push_back((folder / "services/piper-tts/server.py").string());
    }
    if (auto script = test_server_script()) {
        candidates.push_back(std::move(*script));
    }
    // Where `cmake --install` puts it: the program's own comes before anything in the home.
    if (!folder.empty()) {
        candidates.push_back((folder / LECTARIA_SERVER_SCRIPT_FROM_BINDIR).lexically_normal().string());
    }
    if (const auto home = usable_home()) {
        candidates.push_back(*home + "/.lectaria/piper/server.py");
    }
    return candidates;
}

std::optional<fs::path> find_server_script() {
    for (const std::string& candidate : server_script_candidates()) {
        if (!something_at(candidate)) {
            continue;
        }
        auto script = runnable_script(candidate);
        if (script) {
            return std::move(*script);
        }
        write_diagnostic("[tts] Not running the voice server script " + decode_lossy(candidate) + ": " +
                         script.error().text + ".");
    }
    return std::nullopt;
}

}  // namespace lectaria
