/*
 * Stores, removes and lists highlights on verses. A new highlight has its color checked before the
 * connection is requested, is inserted, and is echoed back with its new row id. The two listings
 * reach book and chapter by joining through verses, so a highlight whose verse is gone appears in
 * neither. Removal goes through the row deletion helper shared with notes.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "commands/page_window.h"
#include "commands/row_deletion.h"
#include "commands/study_commands.h"
#include "commands/study_validation.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// Borrows the color and the highlighted text by reference, so it must not outlive the arguments it
// was built from. It is filled by position, and the two offsets have the same type, so swapping
// them would still compile.
struct NewHighlight {
    std::int64_t verse_id;
    const std::string& color;
    std::optional<std::int64_t> start_offset;
    std::optional<std::int64_t> end_offset;
    const std::optional<std::string>& highlighted_text;
};

// Every parameter is bound on every call (absent ones as NULL), so a cached
// statement never carries a previous highlight's range into a whole-verse one.
CommandResult add_highlight(DatabaseState& db, const NewHighlight& highlight) {
    TRY(check_highlight_color(highlight.color));
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // A failed insert returns here, so the reply below is built only for a row that was
        // written.
        const auto written = TRY(execute_write(
            connection,
            "INSERT INTO highlights (verse_id, color, start_offset, end_offset, highlighted_text)"
            " VALUES (?1, ?2, ?3, ?4, ?5)",
            {highlight.verse_id, std::string_view(highlight.color), optional_value(highlight.start_offset),
             optional_value(highlight.end_offset), optional_value(highlight.highlighted_text)}));
        // Turns an absent value into an explicit null, so the reply has the same keys for a
        // highlight of a whole verse and for one with a range.
        auto optional_json = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
        return Json{{"id", written.row_id},
                    {"verse_id", highlight.verse_id},
                    {"color", highlight.color},
                    {"start_offset", optional_json(highlight.start_offset)},
                    {"end_offset", optional_json(highlight.end_offset)},
                    {"highlighted_text", optional_json(highlight.highlighted_text)}};
    });
}

// The book is matched by title alone, across volumes.
CommandResult get_highlights_for_chapter(DatabaseState& db, const std::string& book, std::int64_t chapter) {
    return db.with_connection([&](Connection& connection) {
        // There is no ORDER BY, so callers must not rely on the order of the rows.
        return query_list(connection,
                          "SELECT h.id, h.verse_id, h.color, h.created_at, h.start_offset, h.end_offset,"
                          " h.highlighted_text FROM highlights h JOIN verses v ON h.verse_id = v.id"
                          " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
                          " WHERE b.title = ?1 AND c.chapter_number = ?2",
                          {std::string_view(book), chapter},
                          {{"id", ColumnKind::Integer},
                           {"verse_id", ColumnKind::Integer},
                           {"color", ColumnKind::Text},
                           {"created_at", ColumnKind::Integer},
                           {"start_offset", ColumnKind::OptionalInteger},
                           {"end_offset", ColumnKind::OptionalInteger},
                           {"highlighted_text", ColumnKind::OptionalText}});
    });
}

CommandResult get_all_highlights(DatabaseState& db, std::optional<std::int64_t> limit,
                                 std::optional<std::int64_t> offset) {
    // Limits are settled before the query runs: a limit of 500 with offset -5 becomes 200 and 0,
    // and a limit of 0 becomes 1.
    const PageWindow page = page_window(limit, offset);
    return db.with_connection([&](Connection& connection) {
        // The id breaks ties between highlights with the same created_at; without it, rows could
        // change places between two page requests and be repeated or skipped. The column list
        // follows the order of the SELECT, so a column added to one must be added at the same
        // place in the other.
        return query_list(connection,
                          "SELECT h.id, h.verse_id, h.color, h.created_at, v.text, v.reference, b.title AS book_title,"
                          " vol.title AS volume_title, c.chapter_number, v.verse_number, h.start_offset, h.end_offset,"
                          " h.highlighted_text FROM highlights h JOIN verses v ON h.verse_id = v.id"
                          " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
                          " JOIN volumes vol ON b.volume_id = vol.id"
                          " ORDER BY h.created_at DESC, h.id DESC LIMIT ?1 OFFSET ?2",
                          {page.limit, page.offset},
                          {{"id", ColumnKind::Integer},
                           {"verse_id", ColumnKind::Integer},
                           {"color", ColumnKind::Text},
                           {"created_at", ColumnKind::Integer},
                           {"text", ColumnKind::Text},
                           {"reference", ColumnKind::OptionalText},
                           {"book_title", ColumnKind::Text},
                           {"volume_title", ColumnKind::Text},
                           {"chapter_number", ColumnKind::Integer},
                           {"verse_number", ColumnKind::Integer},
                           {"start_offset", ColumnKind::OptionalInteger},
                           {"end_offset", ColumnKind::OptionalInteger},
                           {"highlighted_text", ColumnKind::OptionalText}});
    });
}

}  // namespace

void register_highlight_commands(CommandRegistry& registry) {
    // Arguments use camelCase keys such as verseId, while the reply uses snake_case ones such as
    // verse_id. Offsets and text may be left out, and no check here ties the start to the end.
    registry.add("add_highlight", [](const Invocation& in) {
        return add_highlight(in.db(), {in.integer("verseId"), in.text("color"), in.optional_integer("startOffset"),
                                       in.optional_integer("endOffset"), in.optional_text("highlightedText")});
    });
    // The helper receives the statement along with the id, which takes the place of ?1.
    registry.add("remove_highlight", [](const Invocation& in) {
        return delete_row_by_id(in.db(), "DELETE FROM highlights WHERE id = ?1", in.integer("id"));
    });
    registry.add("get_highlights_for_chapter", [](const Invocation& in) {
        return get_highlights_for_chapter(in.db(), in.text("book"), in.integer("chapter"));
    });
    registry.add("get_all_highlights", [](const Invocation& in) {
        return get_all_highlights(in.db(), in.optional_integer("limit"), in.optional_integer("offset"));
    });
}

}  // namespace lectaria
