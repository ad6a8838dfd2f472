#include "main/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/private_files.h"

namespace lectaria {

namespace {

constexpr int kAttempts = 3;

// A regular file of this user, opened for reading only: flock needs no more,
// so a lock file made read-only serves as well.
Result<int> open_lock_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return system_error_text();
    }
    struct stat facts {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()) {
        ::close(descriptor);
        return make_error("it is not a regular file of yours");
    }
    return descriptor;
}

// Something other than a regular file of this user is at the path: a folder, a
// link, a FIFO, another user's file.
bool something_else_at(const std::string& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 && (!S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid());
}

// Whether the name still leads to the locked file: a second start that found
// something else there may have moved it aside meanwhile.
bool still_named(const std::string& path, int descriptor) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(descriptor, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

Error refused(const std::string& path, const std::string& why) {
    return make_error("Cannot lock " + path + " (" + why +
                      "); Lectaria does not start without it, since two programs on one data folder could damage "
                      "the study data. Remove that file and start again.");
}

}  // namespace

Result<InstanceLock> InstanceLock::acquire(const std::string& data_folder) {
    if (auto made = create_private_folder(data_folder); !made) {
        return make_error("Cannot make the data folder " + data_folder + ": " + made.error().text);
    }
    const std::string path = data_folder + "/lectaria.lock";
    std::string why;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (something_else_at(path)) {
            const std::string aside = path + ".replaced-" + std::to_string(std::time(nullptr)) + "-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(attempt);
            (void)::rename(path.c_str(), aside.c_str());
        }
        auto descriptor = open_lock_file(path);
        if (!descriptor) {
            why = descriptor.error().text;
            continue;
        }
        // flock, not fcntl locks: it belongs to this open file, so SQLite's own fcntl
        // locks elsewhere in the process can neither release nor collide with it.
        if (::flock(*descriptor, LOCK_EX | LOCK_NB) != 0) {
            const bool held_elsewhere = errno == EWOULDBLOCK;
            why = std::strerror(errno);
            ::close(*descriptor);
            if (held_elsewhere) {
                return make_error(kAlreadyRunningText);
            }
            continue;
        }
        if (still_named(path, *descriptor)) {
            return InstanceLock(*descriptor);
        }
        ::close(*descriptor);
        why = "another start replaced it meanwhile";
    }
    return refused(path, why);
}

Result<InstanceLock> InstanceLock::acquire(const AppFolders& folders) { return acquire(TRY(folders.data_folder)); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

}  // namespace lectaria
