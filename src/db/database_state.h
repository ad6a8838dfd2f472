#pragma once

#include <mutex>
#include <optional>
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

    // Set while the state is made; answered once, then nothing.
    void set_recovery(StudyDataRecovery recovery) { recovery_ = std::move(recovery); }
    std::optional<StudyDataRecovery> take_recovery() {
        const std::lock_guard lock(recovery_mutex_);
        return std::exchange(recovery_, std::nullopt);
    }

private:
    PoisonableMutex<Connection> connection_;
    std::mutex recovery_mutex_;
    std::optional<StudyDataRecovery> recovery_;
};

}  // namespace lectaria
