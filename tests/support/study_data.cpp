/*
 * Fills a database with user data and reads it back in two ways, so states can be compared.
 * add_study_data writes through the commands, study_answers gathers what the commands answer, and
 * user_rows reads the tables themselves over its own connection, with ids and timestamps.
 * add_note_left_in_log goes through raw SQLite instead, to leave a committed note in the
 * write-ahead log.
 */
#include "support/study_data.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "db/row_queries.h"
#include "support/fixture_database.h"

namespace lectaria::testing {

using nlohmann::json;

// Expects a database without highlights: the removal below names id 1 and means the first one
// added here.
void add_study_data(const CommandHarness& commands) {
    commands.value("add_highlight", {{"verseId", 1}, {"color", "gold"}});
    commands.value("add_highlight", {{"verseId", 2}, {"color", "gold"}});
    commands.value("remove_highlight", {{"id", 1}});  // leaves a gap in the ids
    // A highlight of part of a verse: 7 - 2 = 5, the length of "verse". The two above give no
    // offsets.
    commands.value(
        "add_highlight",
        {{"verseId", 7}, {"color", "lavender"}, {"startOffset", 2}, {"endOffset", 7}, {"highlightedText", "verse"}});
    // The explicit length keeps the null byte inside the text: 4 + 1 + 4 + 1 bytes plus 3 for
    // U+2727 in UTF-8 make 13. Without it the string would end after "kept".
    commands.value("add_note", {{"verseId", 3}, {"text", std::string("kept\0note \u2727", 13)}});
    commands.value("add_note", {{"verseId", 7}, {"text", "other volume"}});
    commands.value("save_reading_progress", {{"volumeAbbr", "bom"}, {"bookTitle", "Alma"}, {"chapter", 32}});
    commands.value("set_setting", {{"key", "fontSize"}, {"value", "20"}});
    commands.value("set_setting", {{"key", "ttsVoice"}, {"value", "Samantha (Enhanced)"}});
    commands.value("set_setting", {{"key", "journeyData"}, {"value", "{\"steps\":[1,2]}"}});
}

json study_answers(const CommandHarness& commands) {
    json answers;
    answers["highlights"] = commands.value("get_all_highlights", {{"limit", 200}});
    answers["chapter_highlights"] = commands.value("get_highlights_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    answers["notes"] = commands.value("get_all_notes", {{"limit", 200}});
    answers["chapter_notes"] = commands.value("get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    answers["progress"] = commands.value("get_reading_progress");
    // add_study_data does not set "theme", so that key covers a setting it left alone.
    for (const char* key : {"theme", "fontSize", "ttsVoice", "journeyData"}) {
        answers["settings"][key] = commands.value("get_setting", {{"key", key}});
    }
    return answers;
}

json user_rows(const std::filesystem::path& database) {
    auto connection = open_or_fail(database);
    auto rows = [&](const char* sql, std::initializer_list<Column> columns) {
        auto list = query_list(connection, sql, {}, columns);
        if (!list) {
            throw std::runtime_error(std::string(sql) + ": " + list.error().text);
        }
        return *list;
    };
    json all;
    // Each query has a fixed order, so equal tables give equal JSON. Offsets and text are
    // optional, as a highlight may be added without them.
    all["highlights"] = rows(
        "SELECT id, verse_id, color, created_at, start_offset, end_offset, highlighted_text"
        " FROM highlights ORDER BY id",
        {{"id", ColumnKind::Integer},
         {"verse_id", ColumnKind::Integer},
         {"color", ColumnKind::Text},
         {"created_at", ColumnKind::Integer},
         {"start_offset", ColumnKind::OptionalInteger},
         {"end_offset", ColumnKind::OptionalInteger},
         {"highlighted_text", ColumnKind::OptionalText}});
    all["notes"] = rows("SELECT id, verse_id, text, created_at, updated_at FROM notes ORDER BY id",
                        {{"id", ColumnKind::Integer},
                         {"verse_id", ColumnKind::Integer},
                         {"text", ColumnKind::Text},
                         {"created_at", ColumnKind::Integer},
                         {"updated_at", ColumnKind::Integer}});
    all["reading_progress"] =
        rows("SELECT id, volume_abbr, book_title, chapter, last_read FROM reading_progress ORDER BY id",
             {{"id", ColumnKind::Integer},
              {"volume_abbr", ColumnKind::Text},
              {"book_title", ColumnKind::Text},
              {"chapter", ColumnKind::Integer},
              {"last_read", ColumnKind::Integer}});
    all["settings"] =
        rows("SELECT key, value FROM settings ORDER BY key", {{"key", ColumnKind::Text}, {"value", ColumnKind::Text}});
    return all;
}

void add_note_left_in_log(const std::filesystem::path& database, const std::string& text) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
    // Closing the last connection normally checkpoints the log and deletes it; this option keeps
    // the note in the -wal file.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* insert = nullptr;
    // The journal mode cannot change to WAL inside a transaction, so it is set before BEGIN.
    // Autocheckpoint 0 stops the commit from copying the log into the main file.
    ASSERT_EQ(
        sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO notes (verse_id, text) VALUES (4, ?1)", -1, &insert, nullptr),
              SQLITE_OK);
    // Bound with its length, so a text holding a null byte is passed whole.
    sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(insert);
    // Counted on the copy's identity row, as the program's writes are.
    (void)sqlite3_exec(raw, "UPDATE copy_identity SET writes = writes + 1", nullptr, nullptr, nullptr);
    // The update's result is ignored, so a database without that table still gets the note; where
    // it succeeds, note and count land in one transaction.
    EXPECT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

}  // namespace lectaria::testing
