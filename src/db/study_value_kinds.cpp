/*
 * Decides whether a SQLite value may stand in a given column, by looking up the table and column
 * in a fixed list of rules and testing the value against the rule's kind. The tests go by the
 * stored type and convert nothing between numbers and texts. A column without a rule accepts
 * everything.
 */
#include "db/study_value_kinds.h"

#include <sqlite3.h>

#include <array>
#include <string>

#include "platform/unicode_text.h"

namespace lectaria {

namespace {

// The optional kinds differ from their plain ones only in also taking NULL; Colour takes a text
// from kColours.
enum class ValueKind { Integer, OptionalInteger, Text, OptionalText, Colour };

struct ColumnRule {
    std::string_view table;
    std::string_view column;
    ValueKind kind;
};

// The size must follow the list: too small does not compile, and too large leaves trailing rules
// with empty names.
constexpr std::array<ColumnRule, 25> kColumnRules = {{
    {"highlights", "id", ValueKind::Integer},
    {"highlights", "verse_id", ValueKind::Integer},
    {"highlights", "color", ValueKind::Colour},
    {"highlights", "created_at", ValueKind::Integer},
    {"highlights", "start_offset", ValueKind::OptionalInteger},
    {"highlights", "end_offset", ValueKind::OptionalInteger},
    {"highlights", "highlighted_text", ValueKind::OptionalText},
    {"notes", "id", ValueKind::Integer},
    {"notes", "verse_id", ValueKind::Integer},
    {"notes", "text", ValueKind::Text},
    {"notes", "created_at", ValueKind::Integer},
    {"notes", "updated_at", ValueKind::Integer},
    {"reading_progress", "id", ValueKind::Integer},
    {"reading_progress", "volume_abbr", ValueKind::Text},
    {"reading_progress", "book_title", ValueKind::Text},
    {"reading_progress", "chapter", ValueKind::Integer},
    {"reading_progress", "last_verse", ValueKind::OptionalInteger},
    {"reading_progress", "last_read", ValueKind::Integer},
    {"settings", "key", ValueKind::Text},
    {"settings", "value", ValueKind::Text},
    {"translation_cache", "id", ValueKind::Integer},
    {"translation_cache", "verse_id", ValueKind::Integer},
    {"translation_cache", "language", ValueKind::Text},
    {"translation_cache", "translated_text", ValueKind::Text},
    {"schema_migrations", "version", ValueKind::Integer},
}};

constexpr std::array<std::string_view, 5> kColours = {"gold", "rose", "sage", "sky", "lavender"};

// The view borrows the value's own memory, so it must not outlive the value.
std::string_view text_of(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, sqlite3_value_bytes(value));
}

// The type is tested before text_of is called, since sqlite3_value_text would turn a number into
// text. An integer column thus refuses both the real 3.0 and the text "3".
bool fits(ValueKind kind, sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    switch (kind) {
        case ValueKind::OptionalInteger: return type == SQLITE_NULL || type == SQLITE_INTEGER;
        case ValueKind::Integer: return type == SQLITE_INTEGER;
        case ValueKind::OptionalText:
            return type == SQLITE_NULL || (type == SQLITE_TEXT && is_valid_utf8(text_of(value)));
        case ValueKind::Text: return type == SQLITE_TEXT && is_valid_utf8(text_of(value));
        case ValueKind::Colour: {
            if (type != SQLITE_TEXT) {
                return false;
            }
            const auto text = text_of(value);
            // The comparison is exact, byte for byte, so "Gold" is refused. Equality with an ASCII
            // name also makes a UTF-8 check needless.
            for (const auto colour : kColours) {
                if (text == colour) {
                    return true;
                }
            }
            return false;
        }
    }
    return false;
}

}  // namespace

bool value_fits(std::string_view table, std::string_view column, sqlite3_value* value) {
    for (const auto& known : kColumnRules) {
        // Names are matched with their case, so "Notes" finds no rule and its values pass
        // unchecked.
        if (known.table == table && known.column == column) {
            return fits(known.kind, value);
        }
    }
    return true;
}

}  // namespace lectaria
