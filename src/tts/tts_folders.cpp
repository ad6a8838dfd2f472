#include "tts/tts_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/unicode_text.h"
#include "tts/file_trust.h"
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

// A folder of this user that nobody else may write to, nor any folder above it
// (one that another user controls could swap what follows). Links are resolved
// first: a home reached through a link is judged by where it really is.
bool is_trusted_folder(const std::string& given) {
    if (given.empty() || given.front() != '/') {
        return false;
    }
    const auto resolved = resolve_links(given);
    if (!resolved) {
        return false;
    }
    const std::string path = resolved->string();
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && is_own_real_folder(info) && !others_can_write(info) &&
           !first_open_folder_above(path);
}

std::optional<std::string> private_runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || !is_trusted_folder(runtime)) {
        return std::nullopt;
    }
    struct stat info {};
    if (lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return std::string(runtime);
}

}  // namespace

std::optional<std::string> usable_home() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || !is_valid_utf8(home) || !is_trusted_folder(home)) {
        return std::nullopt;
    }
    return std::string(home);
}

std::optional<std::string> trusted_voice_env_program(const std::string& name) {
    const auto home = usable_home();
    if (!home) {
        return std::nullopt;
    }
    const std::string bin = *home + "/.lectaria/piper-env/bin";
    for (const std::string& folder : {*home + "/.lectaria", *home + "/.lectaria/piper-env", bin}) {
        struct stat info {};
        if (lstat(folder.c_str(), &info) != 0 || !is_own_real_folder(info) || others_can_write(info)) {
            return std::nullopt;
        }
    }
    // The environment's interpreter is usually a link to the system's: what it
    // names must belong to this user or to root and be writable by nobody else.
    const std::string program = bin + "/" + name;
    struct stat target {};
    if (stat(program.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || !belongs_to_user_or_root(target) ||
        others_can_write(target)) {
        return std::nullopt;
    }
    return program;
}

namespace {

std::string temp_folder_prefix() { return kSharedChunkFolder + std::string("-") + std::to_string(geteuid()) + "-"; }

// A folder of a name nobody could guess, made once for the whole run: a name
// known beforehand in /tmp is one another account can claim first. It stays
// until the program ends, so the chunk folder inside it can come and go.
const std::string& private_temp_folder() {
    static const std::string folder = [] {
        std::string name = temp_folder_prefix() + "XXXXXX";
        return mkdtemp(name.data()) != nullptr ? name : std::string();
    }();
    return folder;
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
        rmdir(temp.c_str());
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
    if (others_can_write(info)) {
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
