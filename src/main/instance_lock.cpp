#include "main/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/private_files.h"

namespace lectaria {

std::optional<InstanceLock> InstanceLock::acquire(const std::string& data_folder) {
    (void)create_private_folder(data_folder);
    const std::string path = data_folder + "/lectaria.lock";
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return InstanceLock(-1);
    }
    // flock, not fcntl locks: it belongs to this open file, so SQLite's own fcntl
    // locks elsewhere in the process can neither release nor collide with it.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held_elsewhere = errno == EWOULDBLOCK;
        ::close(descriptor);
        if (held_elsewhere) {
            return std::nullopt;
        }
        return InstanceLock(-1);
    }
    return InstanceLock(descriptor);
}

std::optional<InstanceLock> InstanceLock::acquire(const AppFolders& folders) {
    if (!folders.data_folder) {
        return InstanceLock(-1);
    }
    return acquire(*folders.data_folder);
}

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
