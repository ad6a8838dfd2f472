/*
 * Keeps the reader's place in each chapter and lists the places visited last. Saving inserts a row
 * or refreshes the existing one in a single statement, and the listing sorts by the time that
 * statement writes. Volume and book are stored as the text received, without a lookup in the
 * library tables.
 */
#include <cstdint>
#include <optional>
#include <string>

#include "commands/study_commands.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// One row per (volume name, book, chapter): a later save keeps the row and its
// id, and overwrites the verse (NULL when none is given) and the time.
CommandResult save_reading_progress(DatabaseState& db, const std::string& volume_abbr, const std::string& book_title,
                                    std::int64_t chapter, std::optional<std::int64_t> last_verse) {
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // ON CONFLICT needs a unique index on exactly these three columns; without one SQLite
        // rejects the statement. ?4 is bound once and used in both branches. Saving a chapter at
        // verse 7 and then again with no verse leaves one row whose last_verse is NULL.
        TRY(execute_write(
            connection,
            "INSERT INTO reading_progress (volume_abbr, book_title, chapter, last_verse, last_read)"
            " VALUES (?1, ?2, ?3, ?4, strftime('%s','now'))"
            " ON CONFLICT(volume_abbr, book_title, chapter) DO UPDATE SET last_verse = ?4, last_read = "
            "strftime('%s','now')",
            {std::string_view(volume_abbr), std::string_view(book_title), chapter, optional_value(last_verse)}));
        return Json{{"saved", true}};
    });
}

CommandResult get_reading_progress(DatabaseState& db) {
    return db.with_connection([&](Connection& connection) {
        // Returns at most 20 chapters, the latest first. Times are whole seconds, so two saves
        // within one second are ordered by id, which favors the row created later, not the one
        // saved later.
        return query_list(connection,
                          "SELECT id, volume_abbr, book_title, chapter, last_verse, last_read FROM reading_progress"
                          " ORDER BY last_read DESC, id DESC LIMIT 20",
                          {},
                          {{"id", ColumnKind::Integer},
                           {"volume_abbr", ColumnKind::Text},
                           {"book_title", ColumnKind::Text},
                           {"chapter", ColumnKind::Integer},
                           {"last_verse", ColumnKind::OptionalInteger},
                           {"last_read", ColumnKind::Integer}});
    });
}

}  // namespace

void register_reading_progress_commands(CommandRegistry& registry) {
    registry.add("save_reading_progress", [](const Invocation& in) {
        return save_reading_progress(in.db(), in.text("volumeAbbr"), in.text("bookTitle"), in.integer("chapter"),
                                     in.optional_integer("lastVerse"));
    });
    registry.add("get_reading_progress", [](const Invocation& in) { return get_reading_progress(in.db()); });
}

}  // namespace lectaria
