/*
 * Reads and writes the settings table for the two commands registered at the end. Both check the
 * key, and a write also its value, before asking for the connection, so a refused request never
 * reaches the database. A successful write answers with the pair it was given.
 */
#include <string>

#include "commands/setting_rules.h"
#include "commands/study_commands.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// The stored text, or null when the key has never been set.
CommandResult get_setting(DatabaseState& db, const std::string& key) {
    TRY(check_setting_key(key));
    return db.with_connection([&](Connection& connection) -> CommandResult {
        auto row = TRY(query_optional(connection, "SELECT value FROM settings WHERE key = ?1", {std::string_view(key)},
                                      {{"value", ColumnKind::Text}}));
        // A key without a row is a normal answer, not an error.
        return row ? std::move((*row)["value"]) : Json(nullptr);
    });
}

// The value is stored as sent; parsed numbers serve only the range rules.
CommandResult set_setting(DatabaseState& db, const std::string& key, const std::string& value) {
    TRY(check_setting_key(key));
    TRY(check_setting_value(key, value));
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // ?2 serves both the insert and the update, so setting a key again replaces its value. The
        // conflict clause needs a unique constraint on key.
        TRY(execute_write(connection,
                          "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2",
                          {std::string_view(key), std::string_view(value)}));
        return Json{{"key", key}, {"value", value}};
    });
}

}  // namespace

void register_settings_commands(CommandRegistry& registry) {
    registry.add("get_setting", [](const Invocation& in) { return get_setting(in.db(), in.text("key")); });
    registry.add("set_setting",
                 [](const Invocation& in) { return set_setting(in.db(), in.text("key"), in.text("value")); });
}

}  // namespace lectaria
