#include "main/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/path_text.h"
#include "platform/private_files.h"

namespace lectaria {

namespace fs = std::filesystem;

namespace {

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

Error refused(const std::string& path, const std::string& why) {
    return make_error("Cannot lock " + path_text(path) + " (" + why +
                      "); Lectaria does not start without it, since two programs on one data folder could damage "
                      "the study data. Remove that file and start again.");
}

Error folder_refused(const std::string& folder, const std::string& why) {
    return make_error("Cannot use the data folder " + path_text(folder) + " (" + why +
                      "); Lectaria keeps the study data there. Check that the folder belongs to you and can be read "
                      "and written, and start again.");
}

// Takes the lock on a descriptor: false when another process holds it.
Result<bool> lock(int descriptor) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    if (errno == EWOULDBLOCK) {
        return false;
    }
    return system_error_text();
}

// What earlier starts moved aside from where the lock file belongs, save a
// folder that holds something.
void remove_replaced(const std::string& data_folder) {
    std::error_code error;
    for (fs::directory_iterator it(data_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("lectaria.lock.replaced-")) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace

Result<InstanceLock> InstanceLock::acquire(const std::string& data_folder) {
    if (auto made = create_private_folder(data_folder); !made) {
        return make_error("Cannot make the data folder " + path_text(data_folder) + ": " + made.error().text);
    }
    // The folder itself is what is locked: nothing renamed inside it can take
    // its place, so two starts at once never both hold it.
    InstanceLock held(::open(data_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), -1);
    if (held.folder_ < 0) {
        return folder_refused(data_folder, system_error_text().text);
    }
    auto folder_locked = lock(held.folder_);
    if (!folder_locked) {
        return folder_refused(data_folder, folder_locked.error().text);
    }
    if (!*folder_locked) {
        return make_error(kAlreadyRunningText);
    }
    // Earlier versions lock the file "lectaria.lock" in it; it is held as well.
    // Only this holder of the folder moves something else there aside.
    const std::string path = data_folder + "/lectaria.lock";
    if (something_else_at(path)) {
        const std::string aside =
            path + ".replaced-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid());
        (void)::rename(path.c_str(), aside.c_str());
    }
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    auto descriptor = open_lock_file(path);
    if (!descriptor) {
        return existed ? refused(path, descriptor.error().text)
                       : folder_refused(data_folder, "it cannot be written: " + descriptor.error().text);
    }
    held.file_ = *descriptor;
    auto file_locked = lock(held.file_);
    if (!file_locked) {
        return refused(path, file_locked.error().text);
    }
    if (!*file_locked) {
        return make_error(kAlreadyRunningText);
    }
    remove_replaced(data_folder);
    return held;
}

Result<InstanceLock> InstanceLock::acquire(const AppFolders& folders) { return acquire(TRY(folders.data_folder)); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), file_(std::exchange(other.file_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        folder_ = std::exchange(other.folder_, -1);
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() {
    for (const int descriptor : {file_, folder_}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    file_ = -1;
    folder_ = -1;
}

}  // namespace lectaria
