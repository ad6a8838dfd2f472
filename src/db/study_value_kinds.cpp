#include "db/study_value_kinds.h"

#include <sqlite3.h>

#include <array>
#include <string>

#include "platform/unicode_text.h"

namespace lectaria {

namespace {

enum class Kind { Integer, OptionalInteger, Text, OptionalText, Colour };

struct ColumnKind {
    std::string_view table;
    std::string_view column;
    Kind kind;
};

constexpr std::array<ColumnKind, 25> kColumnKinds = {{
    {"highlights", "id", Kind::Integer},
    {"highlights", "verse_id", Kind::Integer},
    {"highlights", "color", Kind::Colour},
    {"highlights", "created_at", Kind::Integer},
    {"highlights", "start_offset", Kind::OptionalInteger},
    {"highlights", "end_offset", Kind::OptionalInteger},
    {"highlights", "highlighted_text", Kind::OptionalText},
    {"notes", "id", Kind::Integer},
    {"notes", "verse_id", Kind::Integer},
    {"notes", "text", Kind::Text},
    {"notes", "created_at", Kind::Integer},
    {"notes", "updated_at", Kind::Integer},
    {"reading_progress", "id", Kind::Integer},
    {"reading_progress", "volume_abbr", Kind::Text},
    {"reading_progress", "book_title", Kind::Text},
    {"reading_progress", "chapter", Kind::Integer},
    {"reading_progress", "last_verse", Kind::OptionalInteger},
    {"reading_progress", "last_read", Kind::Integer},
    {"settings", "key", Kind::Text},
    {"settings", "value", Kind::Text},
    {"translation_cache", "id", Kind::Integer},
    {"translation_cache", "verse_id", Kind::Integer},
    {"translation_cache", "language", Kind::Text},
    {"translation_cache", "translated_text", Kind::Text},
    {"schema_migrations", "version", Kind::Integer},
}};

constexpr std::array<std::string_view, 5> kColours = {"gold", "rose", "sage", "sky", "lavender"};

std::string_view text_of(sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, sqlite3_value_bytes(value));
}

bool fits(Kind kind, sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    switch (kind) {
        case Kind::OptionalInteger: return type == SQLITE_NULL || type == SQLITE_INTEGER;
        case Kind::Integer: return type == SQLITE_INTEGER;
        case Kind::OptionalText: return type == SQLITE_NULL || (type == SQLITE_TEXT && is_valid_utf8(text_of(value)));
        case Kind::Text: return type == SQLITE_TEXT && is_valid_utf8(text_of(value));
        case Kind::Colour: {
            if (type != SQLITE_TEXT) {
                return false;
            }
            const auto text = text_of(value);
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
    for (const auto& known : kColumnKinds) {
        if (known.table == table && known.column == column) {
            return fits(known.kind, value);
        }
    }
    return true;
}

}  // namespace lectaria
