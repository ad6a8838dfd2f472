#pragma once

#include <optional>
#include <string>

#include "db/app_folders.h"
#include "platform/fixed_texts.h"

namespace lectaria {

// One running program per data folder: a second one would open and refresh the
// same database under the first. Held until destroyed; the system releases it
// when the process ends, however it ends.
class InstanceLock {
public:
    // Nothing when another process holds the lock. Where no lock file can be made
    // at all, an unheld lock: opening the database then reports the folder's fault.
    static std::optional<InstanceLock> acquire(const std::string& data_folder);
    // The lock of the folders' data folder; an unheld one when it is unknown.
    // Every program that opens the database (the GUI and lectaria-ipc) takes it.
    static std::optional<InstanceLock> acquire(const AppFolders& folders);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    bool held() const { return descriptor_ >= 0; }

private:
    explicit InstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace lectaria
