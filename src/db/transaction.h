#pragma once

#include <utility>

#include "db/connection.h"

namespace lectaria {

// One transaction on a connection: rolled back when dropped uncommitted, so no
// failure on the way, nor a COMMIT that fails (a reader holding its lock, a
// full disk), leaves the connection inside it.
class Transaction {
public:
    static Result<Transaction> begin(Connection& connection) {
        TRY(connection.execute_batch("BEGIN"));
        return Transaction(connection);
    }

    Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (connection_ != nullptr) {
            // Nothing to do when it fails: SQLite has then ended the transaction itself.
            (void)connection_->execute_batch("ROLLBACK");
        }
    }

    Status commit() {
        TRY(connection_->execute_batch("COMMIT"));
        connection_ = nullptr;
        return {};
    }

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}

    Connection* connection_;
};

}  // namespace lectaria
