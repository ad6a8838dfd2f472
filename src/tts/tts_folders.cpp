#include "tts/tts_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/home_folder.h"
#include "tts/voice_programs.h"

namespace lectaria {

namespace fs = std::filesystem;

std::string home_dir_or_tmp() { return home_folder(); }

bool something_at(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string voice_env_folder() { return home_dir_or_tmp() + "/.lectaria/piper-env"; }
std::string voice_env_python() { return voice_env_folder() + "/bin/python"; }
std::string voice_env_pip() { return voice_env_folder() + "/bin/pip"; }

std::string chunk_folder() {
    if (auto moved = test_chunk_folder()) {
        return *moved;
    }
    return "/tmp/lectaria_tts_chunks";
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

// A real folder (not a link) of this user: what may be written into and removed.
bool is_own_real_folder(const struct stat& info) { return S_ISDIR(info.st_mode) && info.st_uid == geteuid(); }

}  // namespace

Status prepare_chunk_folder() {
    const std::string folder = chunk_folder();
    std::error_code ignored;
    fs::create_directories(fs::path(folder).parent_path(), ignored);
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
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !is_own_real_folder(info)) {
        return;
    }
    // remove_all removes links inside as links; it never follows one.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace lectaria
