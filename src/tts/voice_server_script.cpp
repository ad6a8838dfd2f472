#include "tts/voice_server_script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/executable_path.h"
#include "platform/path_trust.h"
#include "platform/result.h"
#include "platform/unicode_text.h"
#include "tts/tts_folders.h"
#include "tts/voice_programs.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

// The script's resolved path, or why it must not run: the path as given, each
// link on it and what it leads to, must be closed to other accounts.
Result<fs::path> runnable_script(const std::string& candidate) {
    TRY(closed_to_other_accounts(candidate));
    std::error_code error;
    fs::path resolved = fs::canonical(candidate, error);
    if (error) {
        return make_error("it leads nowhere: " + error.message());
    }
    struct stat info {};
    if (lstat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return make_error("it is not a regular file");
    }
    return resolved;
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
