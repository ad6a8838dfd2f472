/*
 * Answers the commands that list volumes, the books of a volume, the verses of a chapter, a single
 * verse and the totals per volume. A handler takes its arguments from the invocation, and the
 * function it calls runs one SELECT inside with_connection and returns its result. Books are
 * picked by volume abbreviation, while chapters and verses are picked by book title.
 */
#include <cstdint>
#include <string>

#include "commands/content_commands.h"
#include "commands/verse_records.h"
#include "db/database_state.h"

namespace lectaria {

namespace {

CommandResult get_volumes(DatabaseState& db) {
    return db.with_connection([&](Connection& connection) {
        return query_list_text(connection, "SELECT id, title, abbreviation, description FROM volumes ORDER BY id", {},
                               {{"id", ColumnKind::Integer},
                                {"title", ColumnKind::Text},
                                {"abbreviation", ColumnKind::Text},
                                {"description", ColumnKind::OptionalText}});
    });
}

// The join drops books whose volume row is absent, and an unknown abbreviation matches no rows.
// The abbreviation is compared exactly as given.
CommandResult get_books(DatabaseState& db, const std::string& volume) {
    return db.with_connection([&](Connection& connection) {
        return query_list_text(
            connection,
            "SELECT b.id, b.title, b.book_order, b.num_chapters, v.title AS volume_title FROM books b"
            " JOIN volumes v ON b.volume_id = v.id WHERE v.abbreviation = ?1 ORDER BY b.book_order",
            {std::string_view(volume)},
            {{"id", ColumnKind::Integer},
             {"title", ColumnKind::Text},
             {"book_order", ColumnKind::Integer},
             {"num_chapters", ColumnKind::Integer},
             {"volume_title", ColumnKind::Text}});
    });
}

CommandResult get_chapter(DatabaseState& db, const std::string& book, std::int64_t chapter) {
    // The statement text is the same for all calls, so it is built once, on the first call. The
    // WHERE part relies on the aliases b and c, which verse_record_statement has to supply along
    // with v.
    static const std::string kSql =
        verse_record_statement("verses v", "WHERE b.title = ?1 AND c.chapter_number = ?2 ORDER BY v.verse_number");
    return db.with_connection([&](Connection& connection) {
        return query_verse_records(connection, kSql, {std::string_view(book), chapter});
    });
}

CommandResult get_verse(DatabaseState& db, const std::string& book, std::int64_t chapter, std::int64_t verse) {
    // The same record statement as get_chapter, narrowed by ?3 to one verse number; the bound
    // values must stay in the order book, chapter, verse.
    static const std::string kSql =
        verse_record_statement("verses v", "WHERE b.title = ?1 AND c.chapter_number = ?2 AND v.verse_number = ?3");
    return db.with_connection([&](Connection& connection) {
        return query_verse_record(connection, kSql, {std::string_view(book), chapter, verse});
    });
}

// Verses are counted through their chapters, not through their own volume_id.
CommandResult get_volume_stats(DatabaseState& db) {
    return db.with_connection([&](Connection& connection) {
        // The joins repeat a book and a chapter for each verse below them, hence the DISTINCT
        // counts: one book with two chapters of three verses gives six joined rows, counted as 1,
        // 2 and 6. The LEFT JOINs keep a volume that has no books, with zeros.
        return query_list_text(
            connection,
            "SELECT v.id, v.title, v.abbreviation, v.description, COUNT(DISTINCT b.id) AS book_count,"
            " COUNT(DISTINCT c.id) AS chapter_count, COUNT(DISTINCT vs.id) AS verse_count FROM volumes v"
            " LEFT JOIN books b ON b.volume_id = v.id LEFT JOIN chapters c ON c.book_id = b.id"
            " LEFT JOIN verses vs ON vs.chapter_id = c.id GROUP BY v.id ORDER BY v.id",
            {},
            {{"id", ColumnKind::Integer},
             {"title", ColumnKind::Text},
             {"abbreviation", ColumnKind::Text},
             {"description", ColumnKind::OptionalText},
             {"book_count", ColumnKind::Integer},
             {"chapter_count", ColumnKind::Integer},
             {"verse_count", ColumnKind::Integer}});
    });
}

}  // namespace

// The names given to text and integer are the argument keys the caller must send.
void register_browsing_commands(CommandRegistry& registry) {
    registry.add("get_volumes", [](const Invocation& in) { return get_volumes(in.db()); });
    registry.add("get_books", [](const Invocation& in) { return get_books(in.db(), in.text("volume")); });
    registry.add("get_chapter",
                 [](const Invocation& in) { return get_chapter(in.db(), in.text("book"), in.integer("chapter")); });
    registry.add("get_verse", [](const Invocation& in) {
        return get_verse(in.db(), in.text("book"), in.integer("chapter"), in.integer("verse"));
    });
    registry.add("get_volume_stats", [](const Invocation& in) { return get_volume_stats(in.db()); });
}

}  // namespace lectaria
