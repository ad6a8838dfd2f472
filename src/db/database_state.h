#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "db/connection.h"
#include "db/study_data_recovery.h"
#include "platform/poisonable_mutex.h"

namespace lectaria {

// The one open connection to the working copy, shared by every database command.
// A command holds the lock for all of its statement work.
class DatabaseState {
public:
    explicit DatabaseState(Connection connection) : connection_(std::move(connection)) {}

    using Lock = PoisonableMutex<Connection>::Guard;
    Result<Lock> lock() { return connection_.lock(); }

    // Runs `work` with the connection under the lock and returns its Result; a
    // poisoned lock answers its text without running it. Keep `work` short: every
    // other command waits for it.
    template <typename Work>
    std::invoke_result_t<Work, Connection&> with_connection(Work&& work) {
        const auto lock = TRY(connection_.lock());
        return std::forward<Work>(work)(*lock);
    }

    // Set while the state is made, with the file that keeps it until it is
    // taken; answered once, then nothing, and its file removed.
    void set_recovery(StudyDataRecovery recovery, std::filesystem::path kept_in) {
        recovery_ = std::move(recovery);
        recovery_file_ = std::move(kept_in);
    }
    std::optional<StudyDataRecovery> take_recovery() {
        const std::lock_guard lock(recovery_mutex_);
        if (recovery_ && !recovery_file_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(recovery_file_, ignored);
        }
        return std::exchange(recovery_, std::nullopt);
    }

private:
    PoisonableMutex<Connection> connection_;
    std::mutex recovery_mutex_;
    std::optional<StudyDataRecovery> recovery_;
    std::filesystem::path recovery_file_;
};

}  // namespace lectaria
