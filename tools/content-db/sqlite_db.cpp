/*
 * Wraps SQLite's C handles so that destructors release them and failed opens, prepares, binds and
 * steps throw. A Statement points back at the Database that prepared it and takes its error text
 * from there, so it must not outlive it. The usual round is prepare, bind from index 1, step, then
 * reset before binding again; columns count from 0 and are read while step has a row.
 */
#include "sqlite_db.h"

#include <stdexcept>

namespace lectaria::content_db {

Database::Database(const std::filesystem::path& file) {
    const int rc = sqlite3_open_v2(file.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message is copied before
        // the close frees it, and the close is needed here because a throwing constructor runs no
        // destructor.
        const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc);
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(handle_, 1);
}

// After close() the handle is null, which sqlite3_close accepts as a no-op.
Database::~Database() { sqlite3_close(handle_); }

void Database::close() {
    // SQLite refuses this while a statement is unfinalized; the handle then stays valid, so fail
    // can read its message.
    if (sqlite3_close(handle_) != SQLITE_OK)
        fail("close");
    handle_ = nullptr;
}

void Database::fail(std::string_view what) const {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(handle_));
}

void Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(handle_);
        sqlite3_free(error);
        throw std::runtime_error(message + " in: " + sql);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail("prepare " + std::string(sql));
    return Statement(*this, stmt);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        db_->fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be passed.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        db_->fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // With the bound values shown, a constraint failure names the offending row.
    char* expanded = sqlite3_expanded_sql(stmt_);
    const std::string sql = expanded ? expanded : sqlite3_sql(stmt_);
    sqlite3_free(expanded);
    db_->fail(sql);
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bindings; clearing them makes a parameter that is not bound again
    // NULL instead of the last row's value.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::string> Statement::text(int column) const {
    const auto* chars = sqlite3_column_text(stmt_, column);
    if (!chars)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(chars),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace lectaria::content_db
