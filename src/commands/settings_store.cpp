#include <string>

#include "commands/setting_rules.h"
#include "commands/study_commands.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// The stored text, or null when the key has never been set.
CommandResult get_setting(DatabaseState& db, const std::string& key) {
    if (auto valid = check_setting_key(key); !valid) {
        return std::move(valid).error();
    }
    auto lock = db.lock();
    if (!lock) {
        return std::move(lock).error();
    }
    auto row = query_optional(**lock, "SELECT value FROM settings WHERE key = ?1", {std::string_view(key)},
                              {{"value", ColumnKind::Text}});
    if (!row) {
        return std::move(row).error();
    }
    return row->has_value() ? std::move((**row)["value"]) : Json(nullptr);
}

// The value is stored as sent; parsed numbers serve only the range rules.
CommandResult set_setting(DatabaseState& db, const std::string& key, const std::string& value) {
    if (auto valid = check_setting_key(key); !valid) {
        return std::move(valid).error();
    }
    if (auto valid = check_setting_value(key, value); !valid) {
        return std::move(valid).error();
    }
    auto lock = db.lock();
    if (!lock) {
        return std::move(lock).error();
    }
    if (auto written = execute_write(**lock,
                                     "INSERT INTO settings (key, value) VALUES (?1, ?2)"
                                     " ON CONFLICT(key) DO UPDATE SET value = ?2",
                                     {std::string_view(key), std::string_view(value)});
        !written) {
        return std::move(written).error();
    }
    return Json{{"key", key}, {"value", value}};
}

}  // namespace

void register_settings_commands(CommandRegistry& registry) {
    registry.add("get_setting", [](const Invocation& in) { return get_setting(in.db(), in.text("key")); });
    registry.add("set_setting",
                 [](const Invocation& in) { return set_setting(in.db(), in.text("key"), in.text("value")); });
}

}  // namespace lectaria
