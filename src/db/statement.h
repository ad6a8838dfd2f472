#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

namespace lectaria {

// One positional parameter value; texts are bound with their byte length, so
// embedded NULs survive.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

template <typename T>
SqlValue optional_value(const std::optional<T>& value) {
    if (!value) {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        return std::string_view(*value);
    } else {
        return static_cast<std::int64_t>(*value);
    }
}

// A prepared statement. Either owned (finalized on destruction) or lent by the
// connection's cache (reset, unbound and handed back on destruction).
class Statement {
public:
    using ReturnHook = void (*)(void* owner, std::string sql, sqlite3_stmt* statement);

    Statement(sqlite3* db, sqlite3_stmt* statement, std::string sql, ReturnHook hook, void* hook_owner);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Status bind(const std::vector<SqlValue>& values);
    // True while a row is available.
    Result<bool> step();
    // Steps to completion and answers the number of changed rows.
    Result<std::int64_t> run();

    int column_count() const;
    // SQLite's storage class of the current row's column, as "Null", "Integer", ...
    std::string column_type_name(int index) const;
    std::string column_name(int index) const;
    bool column_is_null(int index) const;

    Result<std::int64_t> read_integer(int index) const;
    Result<std::string> read_text(int index) const;
    // The same text without a copy, valid until the statement steps or resets.
    Result<std::string_view> read_text_view(int index) const;
    // The same, with the length of its leading run that a JSON string takes as
    // is: one scan serves both the UTF-8 check and the JSON writer.
    struct CheckedText {
        std::string_view bytes;
        std::size_t json_plain_prefix;
    };
    Result<CheckedText> read_checked_text(int index) const;
    Result<std::optional<std::string>> read_optional_text(int index) const;
    Result<std::optional<std::int64_t>> read_optional_integer(int index) const;

    const std::string& sql() const { return sql_; }

private:
    Error column_type_error(int index) const;
    Error last_error() const;

    sqlite3* db_;
    sqlite3_stmt* statement_;
    std::string sql_;
    ReturnHook return_hook_;
    void* hook_owner_;
};

}  // namespace lectaria
