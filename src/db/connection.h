#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <utility>

#include "db/statement.h"
#include "platform/invariant.h"
#include "platform/result.h"

namespace lectaria {

// One SQLite connection opened without SQLite's own mutex: whoever holds it
// must serialise access (DatabaseState's lock does), which its entry points check.
class Connection {
public:
    static constexpr std::size_t kStatementCacheSize = 16;
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens a file by its path as the file system gives it (bytes, any encoding).
    // The name is never read as a URI or a special name such as ":memory:".
    static Result<Connection> open(const std::string& path);
    // The same, reading only: it never writes the file, nor moves its
    // write-ahead log into it when closed.
    static Result<Connection> open_read_only(const std::string& path);
    // The file as it stands, read only, never its write-ahead log: SQLite is
    // told that nothing changes it, and so takes no lock and writes no index.
    static Result<Connection> open_file_alone(const std::string& path);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs every statement of the text in order, stopping at the first failure.
    Status execute_batch(std::string_view sql);
    // Prepares without the cache; the statement is finalized when dropped.
    Result<Statement> prepare(std::string_view sql);
    // Lends a compiled statement keyed by its text; it returns when dropped.
    Result<Statement> prepare_cached(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    // SQLite's extended code of the last failure on this connection.
    int last_error_code() const;
    // The failure's text, with the file system's reason added when SQLite's
    // own text hides it (an I/O error that is in truth a full disk, say).
    Error with_system_reason(Error error) const;
    // A Result of work on this connection, its failure text explained so.
    template <typename R>
    R explained(R result) const {
        if (!result) {
            return with_system_reason(std::move(result).error());
        }
        return result;
    }
    sqlite3* handle() const { return db_; }
    std::size_t cached_statement_count() const { return cache_.size(); }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static Result<Connection> open_with_flags(const std::string& name, int flags);
    Result<sqlite3_stmt*> compile(std::string_view sql, const char** tail);
    static void give_back(void* owner, std::string sql, sqlite3_stmt* statement);
    void close();

    sqlite3* db_ = nullptr;
    // Most recently returned first.
    std::list<std::pair<std::string, sqlite3_stmt*>> cache_;
    ExclusiveUse use_;
};

// The path in a form SQLite takes as a plain file name, even where its build
// reads "file:" names as URIs (Debian's does, whatever the open flags say): a
// relative path gets "./" in front.
std::string plain_file_name(const std::string& path);

}  // namespace lectaria
