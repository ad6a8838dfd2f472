/*
 * Puts a deadline on a connection's statements through SQLite's progress handler, which is
 * installed on construction and removed on destruction.
 */
#include "db/statement_time_bound.h"

#include <sqlite3.h>

namespace lectaria {

namespace {

// Virtual machine steps between two looks at the clock.
constexpr int kStepsBetweenChecks = 10000;

}  // namespace

StatementTimeBound::StatementTimeBound(Connection& connection, std::chrono::milliseconds limit)
    : connection_(connection), deadline_(std::chrono::steady_clock::now() + limit) {
    // A connection has a single progress handler, so this replaces one set earlier. SQLite keeps
    // the raw pointer to this object until the destructor clears it.
    sqlite3_progress_handler(connection_.handle(), kStepsBetweenChecks, &StatementTimeBound::past_deadline, this);
}

StatementTimeBound::~StatementTimeBound() { sqlite3_progress_handler(connection_.handle(), 0, nullptr, nullptr); }

int StatementTimeBound::past_deadline(void* self) {
    // A nonzero answer makes SQLite interrupt the running statement.
    return std::chrono::steady_clock::now() > static_cast<StatementTimeBound*>(self)->deadline_ ? 1 : 0;
}

}  // namespace lectaria
