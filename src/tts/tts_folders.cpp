#include "tts/tts_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/path_trust.h"
#include "platform/unicode_text.h"
#include "tts/voice_programs.h"

namespace lectaria {

namespace fs = std::filesystem;

bool something_at(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::optional<std::string> voice_env_folder() {
    const auto home = usable_home();
    if (!home) {
        return std::nullopt;
    }
    return *home + "/.lectaria/piper-env";
}
std::optional<std::string> voice_env_python() { return trusted_voice_env_program("python"); }

namespace {

// A real folder (not a link) of this user: what may be written into and removed.
bool is_own_real_folder(const struct stat& info) { return S_ISDIR(info.st_mode) && info.st_uid == geteuid(); }

bool is_own_real_folder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && is_own_real_folder(info);
}

std::optional<std::string> private_runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || !own_closed_folder(runtime, FolderPrivacy::OwnerOnly)) {
        return std::nullopt;
    }
    return std::string(runtime);
}

}  // namespace

std::optional<std::string> usable_home() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || !is_valid_utf8(home) || !own_closed_folder(home)) {
        return std::nullopt;
    }
    return std::string(home);
}

std::optional<std::string> trusted_voice_env_program(const std::string& name) {
    const auto home = usable_home();
    if (!home) {
        return std::nullopt;
    }
    // The environment's interpreter is usually a link to the system's: the link
    // and what it leads to are judged alike.
    const std::string program = *home + "/.lectaria/piper-env/bin/" + name;
    struct stat target {};
    if (!closed_to_other_accounts(program) || stat(program.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return std::nullopt;
    }
    return program;
}

namespace {

std::string temp_folder_prefix() { return kSharedChunkFolder + std::string("-") + std::to_string(geteuid()) + "-"; }

// In a run's folder in /tmp: made once the run holds the folder's lock, which
// it keeps until it ends, however it ends. A marked folder whose lock nobody
// holds is a finished run's; one without the mark may be a run's just made.
constexpr const char* kLiveRunMark = "live";

std::string live_run_mark(const std::string& folder) { return folder + "/" + kLiveRunMark; }

void hold_run_lock(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        close(descriptor);
        return;
    }
    // The descriptor stays open for the run: the lock goes with the process.
    const int mark = open(live_run_mark(folder).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark >= 0) {
        close(mark);
    }
}

// A folder of a name nobody could guess, made once for the whole run: a name
// known beforehand in /tmp is one another account can claim first. It stays
// until the program ends, so the chunk folder inside it can come and go.
const std::string& private_temp_folder() {
    static const std::string folder = [] {
        std::string name = temp_folder_prefix() + "XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            return std::string();
        }
        hold_run_lock(name);
        return name;
    }();
    return folder;
}

// Removes the folder when it is a finished run's own: this user's real folder
// of mode 0700 holding the mark, whose lock can be taken. The lock is held
// while the folder is removed.
void remove_if_finished_run(const std::string& folder) {
    struct stat facts {};
    if (lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != geteuid() ||
        (facts.st_mode & 07777) != 0700) {
        return;
    }
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat mark {};
    const bool finished = fstatat(descriptor, kLiveRunMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
                          flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (finished) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    close(descriptor);
}

// The chunk folder when its place needs no folder of the run in /tmp.
std::optional<std::string> settled_chunk_folder() {
    if (auto moved = test_chunk_folder()) {
        return moved;
    }
    if (auto runtime = private_runtime_folder()) {
        return *runtime + "/lectaria_tts_chunks";
    }
    return std::nullopt;
}

}  // namespace

std::string chunk_folder() {
    if (auto settled = settled_chunk_folder()) {
        return *settled;
    }
    const std::string& temp = private_temp_folder();
    // Without a folder of our own in /tmp there is nowhere to write: the reading says so.
    return (temp.empty() ? temp_folder_prefix() : temp) + "/lectaria_tts_chunks";
}

std::string stray_player_folder() { return settled_chunk_folder().value_or(temp_folder_prefix()); }

void remove_private_temp_folder() {
    remove_chunk_folder();
    if (settled_chunk_folder()) {
        return;
    }
    if (const std::string& temp = private_temp_folder(); !temp.empty()) {
        unlink(live_run_mark(temp).c_str());
        rmdir(temp.c_str());
    }
}

void remove_finished_runs_folders() {
    const std::string prefix = temp_folder_prefix();
    const fs::path parent = fs::path(prefix).parent_path();
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        const std::string path = entry->path().string();
        if (path.size() == prefix.size() + 6 && path.starts_with(prefix)) {
            names.push_back(path);
        }
    }
    for (const std::string& folder : names) {
        remove_if_finished_run(folder);
    }
}

void remove_shared_chunk_folder() {
    if (is_own_real_folder(std::string(kSharedChunkFolder))) {
        std::error_code ignored;
        fs::remove_all(kSharedChunkFolder, ignored);
    }
}

std::string chunk_file(std::size_t index, const std::string& extension) {
    char name[32];
    std::snprintf(name, sizeof name, "/chunk_%04zu.", index);
    return chunk_folder() + name + extension;
}

namespace {

std::string unusable(const std::string& folder, const std::string& why) {
    return "Read aloud cannot use its folder " + folder + ": " + why;
}

}  // namespace

Status prepare_chunk_folder() {
    const std::string folder = chunk_folder();
    // The run's own folder in /tmp is gone only after the exit clean-up.
    (void)mkdir(fs::path(folder).parent_path().c_str(), 0700);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return make_error(unusable(folder, std::strerror(errno)));
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        return make_error(unusable(folder, std::strerror(errno)));
    }
    if (S_ISLNK(info.st_mode)) {
        return make_error(unusable(folder, "it is a symbolic link."));
    }
    if (!S_ISDIR(info.st_mode)) {
        return make_error(unusable(folder, "it is not a folder."));
    }
    if (info.st_uid != geteuid()) {
        return make_error(unusable(folder, "it belongs to another user."));
    }
    if ((info.st_mode & 022) != 0) {
        return make_error(unusable(folder, "other users can write to it."));
    }
    if ((info.st_mode & 07777) != 0700) {
        chmod(folder.c_str(), 0700);
    }
    return {};
}

void remove_chunk_folder() {
    const std::string folder = chunk_folder();
    if (!is_own_real_folder(folder)) {
        return;
    }
    // remove_all removes links inside as links; it never follows one.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace lectaria
