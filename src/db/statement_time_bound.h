#pragma once

#include <chrono>

#include "db/connection.h"

namespace lectaria {

// Interrupts every statement of the connection that runs past a deadline while
// it lives: a file made by someone else can hold a view or a trigger that
// never ends, and a start must end. The statement then fails as interrupted.
class StatementTimeBound {
public:
    static constexpr std::chrono::seconds kAtStart{5};

    StatementTimeBound(Connection& connection, std::chrono::milliseconds limit);
    StatementTimeBound(const StatementTimeBound&) = delete;
    StatementTimeBound& operator=(const StatementTimeBound&) = delete;
    ~StatementTimeBound();

private:
    static int past_deadline(void* self);

    Connection& connection_;
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace lectaria
