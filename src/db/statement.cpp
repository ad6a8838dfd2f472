/*
 * Wraps one prepared SQLite statement: values are bound, rows are stepped through, and columns of
 * the current row are read with strict type checks. Failures come back as errors carrying either
 * SQLite's own message or one built here that gives the column index. The order is bind, then
 * step, then read; a reader is only meaningful after step() has answered true. On destruction the
 * handle is either finalized or handed to the return hook.
 */
#include "db/statement.h"

#include <sqlite3.h>

#include <utility>

#include "platform/byte_scan.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {
const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}
}  // namespace

// Takes over the handle. A null hook means the statement is owned and will be finalized; otherwise
// the hook gets it back, so hook_owner must outlive this object.
Statement::Statement(sqlite3* db, sqlite3_stmt* statement, std::string sql, ReturnHook hook, void* hook_owner)
    : db_(db), statement_(statement), sql_(std::move(sql)), return_hook_(hook), hook_owner_(hook_owner) {}

// Emptying the source's handle makes its destructor return early, so the handle is finalized or
// returned exactly once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      sql_(std::move(other.sql_)),
      return_hook_(other.return_hook_),
      hook_owner_(other.hook_owner_) {}

Statement::~Statement() {
    if (statement_ == nullptr) {
        return;
    }
    if (return_hook_ != nullptr) {
        // A lent statement goes back clean: no pending row, no stale bindings.
        sqlite3_reset(statement_);
        // sqlite3_reset keeps the bound values, so they have to be cleared separately.
        sqlite3_clear_bindings(statement_);
        return_hook_(hook_owner_, std::move(sql_), statement_);
    } else {
        sqlite3_finalize(statement_);
    }
}

Error Statement::last_error() const { return make_error(sqlite3_errmsg(db_)); }

Status Statement::bind(const std::vector<SqlValue>& values) {
    // SQLite answers the largest parameter index here, not the number of places: a query that uses
    // ?1 twice needs one value.
    const int expected = sqlite3_bind_parameter_count(statement_);
    if (static_cast<int>(values.size()) != expected) {
        return make_error("Wrong number of parameters passed to query. Got " + std::to_string(values.size()) +
                          ", needed " + std::to_string(expected));
    }
    for (int i = 0; i < expected; ++i) {
        // SQLite numbers parameters from 1, the vector from 0.
        const int position = i + 1;
        const int rc = std::visit(
            [&](const auto& value) -> int {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    return sqlite3_bind_null(statement_, position);
                } else if constexpr (std::is_same_v<V, std::int64_t>) {
                    return sqlite3_bind_int64(statement_, position, value);
                } else if constexpr (std::is_same_v<V, double>) {
                    return sqlite3_bind_double(statement_, position, value);
                } else {
                    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the
                    // caller's text need not outlive bind().
                    return sqlite3_bind_text64(statement_, position, value.data(), value.size(), SQLITE_TRANSIENT,
                                               SQLITE_UTF8);
                }
            },
            values[static_cast<std::size_t>(i)]);
        if (rc != SQLITE_OK) {
            return last_error();
        }
    }
    return {};
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The message belongs to the connection and is overwritten by later calls, so it is fetched at
    // once.
    return last_error();
}

// Rows the statement yields are discarded. The count is the connection's, set by its latest
// INSERT, UPDATE or DELETE, so after any other kind of statement it still tells of an earlier one.
Result<std::int64_t> Statement::run() {
    for (;;) {
        if (!TRY(step())) {
            return static_cast<std::int64_t>(sqlite3_changes64(db_));
        }
    }
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }

std::string Statement::column_type_name(int index) const {
    return storage_class_name(sqlite3_column_type(statement_, index));
}

std::string Statement::column_name(int index) const {
    // SQLite returns null when the index is out of range or memory runs out.
    const char* name = sqlite3_column_name(statement_, index);
    return name != nullptr ? name : "";
}

bool Statement::column_is_null(int index) const { return sqlite3_column_type(statement_, index) == SQLITE_NULL; }

Error Statement::column_type_error(int index) const {
    return make_error("Invalid column type " + column_type_name(index) + " at index: " + std::to_string(index) +
                      ", name: " + column_name(index));
}

// The readers look at the column's value itself: each sqlite3_column_* call
// finds the column again and checks the connection's error state, and a
// chapter's answer reads over a thousand columns. The statement is used by one
// thread at a time, so the unprotected value is safe to read.
Result<std::int64_t> Statement::read_integer(int index) const {
    sqlite3_value* value = sqlite3_column_value(statement_, index);
    // The stored type is checked first because SQLite would otherwise convert silently: a text
    // "12" would read as 12, and "abc" as 0.
    if (sqlite3_value_type(value) != SQLITE_INTEGER) {
        return column_type_error(index);
    }
    return static_cast<std::int64_t>(sqlite3_value_int64(value));
}

Result<Statement::CheckedText> Statement::read_checked_text(int index) const {
    sqlite3_value* value = sqlite3_column_value(statement_, index);
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        return column_type_error(index);
    }
    // The text is fetched before its length: in a UTF-16 database this call converts the value to
    // UTF-8, and the byte count must be of that form.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string_view text(bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
    const std::size_t plain = json_plain_ascii_prefix(text);
    // A text that is plain to its end is ASCII and needs no UTF-8 check. Otherwise the check
    // starts where the plain run stops: "café" has 5 bytes and a plain run of 3, so it starts at
    // byte 3.
    if (plain < text.size()) {
        if (auto reason = utf8_error(text, plain); !reason.empty()) {
            return make_error("Conversion error from type Text at index: " + std::to_string(index) + ", " + reason);
        }
    }
    return CheckedText{text, plain};
}

Result<std::string_view> Statement::read_text_view(int index) const { return TRY(read_checked_text(index)).bytes; }

Result<std::string> Statement::read_text(int index) const { return std::string(TRY(read_text_view(index))); }

// NULL becomes an empty optional, while a text of length zero stays a present, empty string.
Result<std::optional<std::string>> Statement::read_optional_text(int index) const {
    if (column_is_null(index)) {
        return std::optional<std::string>{};
    }
    return std::optional<std::string>(TRY(read_text(index)));
}

Result<std::optional<std::int64_t>> Statement::read_optional_integer(int index) const {
    if (column_is_null(index)) {
        return std::optional<std::int64_t>{};
    }
    return std::optional<std::int64_t>(TRY(read_integer(index)));
}

}  // namespace lectaria
