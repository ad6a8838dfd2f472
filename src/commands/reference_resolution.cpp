/*
 * Turns a typed reference such as "1 Nephi 3:7" into a book title, chapter and optional verse that
 * a page can open. The text is split into a book part and a place, short book names are replaced
 * by full titles, and the database then supplies the stored title and confirms the chapter. Text
 * that cannot be resolved gives a normal reply with found set to false.
 */
#include "commands/reference_resolution.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <utility>

#include "commands/content_commands.h"
#include "commands/decimal_text.h"
#include "db/database_state.h"
#include "db/row_queries.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

// Keys must be lower case, because they are compared with lowered text, and they match the whole
// book part, not a prefix.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBookAliases{{
    {"dc", "Doctrine and Covenants"},
    {"d&c", "Doctrine and Covenants"},
    {"d and c", "Doctrine and Covenants"},
    {"jst", "Joseph Smith Translation"},
}};

std::string lower_case(std::string_view text) {
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

std::string apply_alias(std::string book) {
    const std::string lowered = lower_case(book);
    for (const auto& [alias, title] : kBookAliases) {
        if (lowered == alias) {
            return std::string(title);
        }
    }
    return book;
}

Json not_found() { return Json{{"found", false}}; }

// A prefix match lets "Phil" or "1 ne" name a book; an exact title always wins,
// then the shortest title that begins with the text.
constexpr const char* kFindBookSql =
    "SELECT b.title FROM books b WHERE LOWER(b.title) = LOWER(?1) OR LOWER(b.title) LIKE LOWER(?1) || '%'"
    " ORDER BY (LOWER(b.title) = LOWER(?1)) DESC, LENGTH(b.title) ASC LIMIT 1";

// Needs the exact stored title, so it runs with the title found by the book query, not with the
// typed text.
constexpr const char* kFindChapterSql =
    "SELECT vol.title, c.chapter_number FROM chapters c JOIN books b ON c.book_id = b.id"
    " JOIN volumes vol ON b.volume_id = vol.id WHERE b.title = ?1 AND c.chapter_number = ?2 LIMIT 1";

// Only a poisoned lock is an error: any database failure reads as "not found".
CommandResult resolve_reference(DatabaseState& db, const std::string& query) {
    const auto typed = parse_typed_reference(query);
    if (!typed) {
        return not_found();
    }
    return db.with_connection([&](Connection& connection) -> CommandResult {
        auto book =
            query_optional(connection, kFindBookSql, {std::string_view(typed->book)}, {{"title", ColumnKind::Text}});
        if (!book || !book->has_value()) {
            return not_found();
        }
        const std::string title = (**book)["title"].get<std::string>();
        // The keys volume_title and chapter are set by this list, which must follow the order of
        // the selected columns.
        auto chapter = query_optional(connection, kFindChapterSql, {std::string_view(title), typed->place.chapter},
                                      {{"volume_title", ColumnKind::Text}, {"chapter", ColumnKind::Integer}});
        if (!chapter || !chapter->has_value()) {
            return not_found();
        }
        Json found = std::move(**chapter);
        found["found"] = true;
        found["book_title"] = title;
        // The verse is passed on as typed; only the book and the chapter have been looked up.
        found["verse"] = typed->place.verse ? Json(*typed->place.verse) : Json(nullptr);
        return found;
    });
}

}  // namespace

std::optional<ChapterVerse> parse_chapter_verse(std::string_view word) {
    const auto colon = word.find(':');
    // Without a colon, find gives npos and substr takes the whole word. "3:16" gives 3 and 16,
    // while "3:" fails because its verse part is empty.
    const auto chapter = parse_signed_decimal(word.substr(0, colon));
    if (!chapter) {
        return std::nullopt;
    }
    if (colon == std::string_view::npos) {
        return ChapterVerse{*chapter, std::nullopt};
    }
    const auto verse = parse_signed_decimal(word.substr(colon + 1));
    if (!verse) {
        return std::nullopt;
    }
    return ChapterVerse{*chapter, *verse};
}

std::optional<TypedReference> parse_typed_reference(std::string_view query) {
    const std::string_view trimmed = trim_white_space(query);
    const auto words = split_white_space(trimmed);
    if (words.empty()) {
        return std::nullopt;
    }
    // Only the last word is tried as a place, so the leading number in "1 Nephi 3:7" stays in the
    // book. A range such as "3:16-18" is no place, and the whole query is then taken as a book
    // name.
    const auto place = parse_chapter_verse(words.back());
    if (!place) {
        // "Moroni" or "1 Nephi": the whole query, inner spacing as typed, at chapter 1.
        return TypedReference{apply_alias(std::string(trimmed)), ChapterVerse{1, std::nullopt}};
    }
    if (words.size() == 1) {
        return std::nullopt;  // only a number, such as "3" or "3:16"
    }
    // Joining with single spaces evens out the typed spacing, so "D  and  C 6" still meets the
    // alias "d and c".
    std::string book;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (i > 0) {
            book += ' ';
        }
        book += words[i];
    }
    return TypedReference{apply_alias(std::move(book)), *place};
}

void register_reference_command(CommandRegistry& registry) {
    registry.add("resolve_reference",
                 [](const Invocation& in) { return resolve_reference(in.db(), in.text("query")); });
}

}  // namespace lectaria
