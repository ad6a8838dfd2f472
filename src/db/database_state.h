#pragma once

#include "db/connection.h"
#include "platform/poisonable_mutex.h"

namespace lectaria {

// The one open connection to the working copy, shared by every database command.
// A command holds the lock for all of its statement work.
class DatabaseState {
public:
    explicit DatabaseState(Connection connection) : connection_(std::move(connection)) {}

    using Lock = PoisonableMutex<Connection>::Guard;
    Result<Lock> lock() { return connection_.lock(); }

private:
    PoisonableMutex<Connection> connection_;
};

}  // namespace lectaria
