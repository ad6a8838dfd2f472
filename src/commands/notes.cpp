/*
 * Adds, edits, deletes and lists notes on verses. Both writes check the length of the text before
 * they request a connection, so a refused note changes nothing. The listings join through verses
 * to chapters and books, which leaves out a note whose verse is gone. Editing a note renews its
 * updated_at, and that moves it to the front of the full list.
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

CommandResult add_note(DatabaseState& db, std::int64_t verse_id, const std::string& text) {
    TRY(check_note_length(text));
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // Only the verse and the text are given, so the times that the listings read as plain
        // integers must come from the table definition.
        const auto written = TRY(execute_write(connection, "INSERT INTO notes (verse_id, text) VALUES (?1, ?2)",
                                               {verse_id, std::string_view(text)}));
        return Json{{"id", written.row_id}, {"verse_id", verse_id}, {"text", text}};
    });
}

// Echoes the arguments whether or not a row matched; the page only edits notes
// it has just listed.
CommandResult update_note(DatabaseState& db, std::int64_t id, const std::string& text) {
    TRY(check_note_length(text));
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // The time is in Unix seconds and is set by the same statement as the text, so neither can
        // change without the other. created_at is left alone.
        TRY(execute_write(connection, "UPDATE notes SET text = ?1, updated_at = strftime('%s','now') WHERE id = ?2",
                          {std::string_view(text), id}));
        return Json{{"id", id}, {"text", text}};
    });
}

// The book is matched by title alone, across volumes.
CommandResult get_notes_for_chapter(DatabaseState& db, const std::string& book, std::int64_t chapter) {
    return db.with_connection([&](Connection& connection) {
        // Notes follow the verse order of the chapter; several notes on one verse have no fixed
        // order among themselves.
        return query_list(connection,
                          "SELECT n.id, n.verse_id, n.text, n.created_at, n.updated_at FROM notes n"
                          " JOIN verses v ON n.verse_id = v.id JOIN chapters c ON v.chapter_id = c.id"
                          " JOIN books b ON c.book_id = b.id WHERE b.title = ?1 AND c.chapter_number = ?2"
                          " ORDER BY v.verse_number",
                          {std::string_view(book), chapter},
                          {{"id", ColumnKind::Integer},
                           {"verse_id", ColumnKind::Integer},
                           {"text", ColumnKind::Text},
                           {"created_at", ColumnKind::Integer},
                           {"updated_at", ColumnKind::Integer}});
    });
}

// Takes the most recently edited notes first, one page at a time. With no limit and an offset of
// 50 it returns the second page of 50.
CommandResult get_all_notes(DatabaseState& db, std::optional<std::int64_t> limit, std::optional<std::int64_t> offset) {
    const PageWindow page = page_window(limit, offset);
    return db.with_connection([&](Connection& connection) {
        // The verse text is renamed to verse_text because the note has a text column of its own.
        // Since updated_at counts whole seconds, two edits can share a value, and the id then
        // settles the order so that pages do not overlap. An edit between two requests can still
        // shift rows from one page to another.
        return query_list(connection,
                          "SELECT n.id, n.verse_id, n.text, n.created_at, n.updated_at, v.text AS verse_text,"
                          " v.reference, b.title AS book_title, vol.title AS volume_title, c.chapter_number,"
                          " v.verse_number FROM notes n JOIN verses v ON n.verse_id = v.id"
                          " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
                          " JOIN volumes vol ON b.volume_id = vol.id"
                          " ORDER BY n.updated_at DESC, n.id DESC LIMIT ?1 OFFSET ?2",
                          {page.limit, page.offset},
                          {{"id", ColumnKind::Integer},
                           {"verse_id", ColumnKind::Integer},
                           {"text", ColumnKind::Text},
                           {"created_at", ColumnKind::Integer},
                           {"updated_at", ColumnKind::Integer},
                           {"verse_text", ColumnKind::Text},
                           {"reference", ColumnKind::OptionalText},
                           {"book_title", ColumnKind::Text},
                           {"volume_title", ColumnKind::Text},
                           {"chapter_number", ColumnKind::Integer},
                           {"verse_number", ColumnKind::Integer}});
    });
}

}  // namespace

void register_note_commands(CommandRegistry& registry) {
    // The verse is named by its row id here, whereas the chapter listing below takes a book title
    // and a chapter number.
    registry.add("add_note",
                 [](const Invocation& in) { return add_note(in.db(), in.integer("verseId"), in.text("text")); });
    registry.add("update_note",
                 [](const Invocation& in) { return update_note(in.db(), in.integer("id"), in.text("text")); });
    registry.add("delete_note", [](const Invocation& in) {
        // Deletes by the note's own id, not by the verse id.
        return delete_row_by_id(in.db(), "DELETE FROM notes WHERE id = ?1", in.integer("id"));
    });
    registry.add("get_notes_for_chapter", [](const Invocation& in) {
        return get_notes_for_chapter(in.db(), in.text("book"), in.integer("chapter"));
    });
    registry.add("get_all_notes", [](const Invocation& in) {
        return get_all_notes(in.db(), in.optional_integer("limit"), in.optional_integer("offset"));
    });
}

}  // namespace lectaria
