#pragma once

#include <string>

#include "db/app_folders.h"
#include "platform/fixed_texts.h"
#include "platform/result.h"

namespace lectaria {

// One running program per data folder: a second one would open and refresh the
// same database under the first. Held until destroyed; the system releases it
// when the process ends, however it ends.
class InstanceLock {
public:
    // The lock, or why the program must not run: kAlreadyRunningText when
    // another process holds it, else a text naming the folder or the lock
    // file. The data folder itself is locked, and the file "lectaria.lock" in
    // it, which earlier versions lock. It fails closed: a lock file that is no
    // regular file of this user (a folder, a link, another user's file) is
    // moved aside and made anew, and what earlier starts moved aside is
    // removed; where no lock can be made and held, the start is refused.
    static Result<InstanceLock> acquire(const std::string& data_folder);
    // The lock of the folders' data folder. Every program that opens the
    // database (the GUI and lectaria-ipc) takes it.
    static Result<InstanceLock> acquire(const AppFolders& folders);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    InstanceLock(int folder, int file) : folder_(folder), file_(file) {}
    void release();
    int folder_;
    int file_;
};

}  // namespace lectaria
