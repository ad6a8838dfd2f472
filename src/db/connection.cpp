/*
 * Wraps a SQLite handle and the statements compiled on it. The three ways to open differ in flags
 * and in the form of the name, and meet in open_with_flags. A statement is prepared for one owner
 * or lent from the cache, which gives it up while it is in use and takes it back afterwards.
 * Closing finalizes the cached statements before the handle goes.
 */
#include "db/connection.h"

#include <sqlite3.h>

#include <cstring>

namespace lectaria {

std::string plain_file_name(const std::string& path) {
    // "file:x" becomes "./file:x"; an absolute path cannot be mistaken for a URI and stays as it
    // is.
    return path.empty() || path.front() == '/' ? path : "./" + path;
}

Result<Connection> Connection::open(const std::string& path) {
    return open_with_flags(plain_file_name(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_read_only(const std::string& path) {
    return open_with_flags(plain_file_name(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_file_alone(const std::string& path) {
    // Every byte of the path but the plainest is written as %XX: the URI names the same bytes.
    std::string uri = "file:";
    // A bare "?" or "#" would end the path inside the URI. For example, "a b?.db" becomes
    // "file:./a%20b%3F.db".
    for (const char c : plain_file_name(path)) {
        // Unsigned, so that a byte above 0x7F gives a table index from 8 to 15 instead of a
        // negative one.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += c;
        } else {
            constexpr const char* kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        }
    }
    uri += "?immutable=1";
    return open_with_flags(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_with_flags(const std::string& name, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which must be closed; it is null when
        // SQLite could not allocate one. The message belongs to the handle, so it is copied before
        // closing.
        std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return make_error(std::move(text));
    }
    sqlite3_extended_result_codes(db, 1);
    // SQLite retries for up to 5000 ms on a locked database before it reports busy.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return Connection(db);
}

// The source list is cleared so that no statement can be finalized by both objects. A lent
// statement keeps the address of its connection, so none may be out during a move.
Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {
    other.cache_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::move(other.cache_);
        other.cache_.clear();
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
    for (auto& entry : cache_) {
        sqlite3_finalize(entry.second);
    }
    cache_.clear();
    // The null handle lets a later close, such as the destructor's, do nothing.
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Result<sqlite3_stmt*> Connection::compile(std::string_view sql, const char** tail) {
    sqlite3_stmt* statement = nullptr;
    // The explicit length means the text needs no terminating zero. Text holding only blanks or
    // comments succeeds with a null statement.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, tail);
    if (rc != SQLITE_OK) {
        std::string text = sqlite3_errmsg(db_);
        // The offset is -1 when the error points at no place in the text, and the SQL is then left
        // out of the message.
        const int offset = sqlite3_error_offset(db_);
        if (offset >= 0) {
            text += " in " + std::string(sql) + " at offset " + std::to_string(offset);
        }
        return make_error(std::move(text));
    }
    return statement;
}

Status Connection::execute_batch(std::string_view sql) {
    const auto in_use = use_.enter();
    while (!sql.empty()) {
        const char* tail = nullptr;
        sqlite3_stmt* statement = TRY(compile(sql, &tail));
        // The tail points just past the first statement: of "BEGIN;COMMIT;" the first round
        // consumes 6 bytes and leaves "COMMIT;".
        const std::size_t consumed = static_cast<std::size_t>(tail - sql.data());
        if (statement != nullptr) {
            Statement owned(db_, statement, std::string(sql.substr(0, consumed)), nullptr, nullptr);
            TRY(owned.run());
        }
        sql.remove_prefix(consumed);
    }
    return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
    const auto in_use = use_.enter();
    return Statement(db_, TRY(compile(sql, nullptr)), std::string(sql), nullptr, nullptr);
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
    const auto in_use = use_.enter();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == sql) {
            // Taking the entry out gives the borrower sole use: a second request for the same text
            // meanwhile compiles its own statement.
            Statement lent(db_, it->second, std::move(it->first), &Connection::give_back, this);
            cache_.erase(it);
            return lent;
        }
    }
    return Statement(db_, TRY(compile(sql, nullptr)), std::string(sql), &Connection::give_back, this);
}

void Connection::give_back(void* owner, std::string sql, sqlite3_stmt* statement) {
    auto* self = static_cast<Connection*>(owner);
    const auto in_use = self->use_.enter();
    self->cache_.emplace_front(std::move(sql), statement);
    // Returns go to the front, so the back holds the statement returned longest ago. Two
    // statements with equal text can both be kept, and each counts towards the limit.
    while (self->cache_.size() > kStatementCacheSize) {
        sqlite3_finalize(self->cache_.back().second);
        self->cache_.pop_back();
    }
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::last_error_code() const { return sqlite3_extended_errcode(db_); }

Error Connection::with_system_reason(Error error) const {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, gives 10,
    // SQLITE_IOERR.
    const int primary = last_error_code() & 0xff;
    const int system = sqlite3_system_errno(db_);
    if ((primary == SQLITE_IOERR || primary == SQLITE_FULL) && system != 0) {
        error.text += std::string(": ") + std::strerror(system);
    }
    return error;
}

}  // namespace lectaria
