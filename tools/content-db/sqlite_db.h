#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lectaria::content_db {

class Statement;

// The one connection the tool writes through. Every SQLite failure becomes a
// std::runtime_error carrying SQLite's own message, so main() can report it.
class Database {
public:
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql);
    Statement prepare(std::string_view sql);
    void close();

private:
    friend class Statement;
    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* handle_ = nullptr;
};

class Statement {
public:
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view value);

    // True while a row is available; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows, then readies it for new bindings.
    void run();
    void reset();

    std::int64_t integer(int column) const;
    std::optional<std::string> text(int column) const;

private:
    friend class Database;
    Statement(Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}

    Database* db_;
    sqlite3_stmt* stmt_;
};

}  // namespace lectaria::content_db
