/*
 * Answers two talk queries, by cited chapter and by full-text search, as lists of the same
 * seven-field record. Each command reads its arguments, runs one fixed statement on the connection
 * and reads the rows through a shared column list. Arguments are bound as parameters and never
 * become part of the SQL text.
 */
#include <cstdint>
#include <string>

#include "commands/content_commands.h"
#include "commands/search_expression.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// Both statements below select these seven columns in this order, so the three lists must change
// together.
Result<Json> query_talk_records(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    return query_list(connection, sql, params,
                      {{"id", ColumnKind::Integer},
                       {"speaker", ColumnKind::Text},
                       {"title", ColumnKind::Text},
                       {"date", ColumnKind::OptionalText},
                       {"conference", ColumnKind::OptionalText},
                       {"url", ColumnKind::OptionalText},
                       {"summary", ColumnKind::OptionalText}});
}

// DISTINCT lists a talk once however often it cites the chapter; NULL dates sort
// lowest, so DESC puts undated talks last.
CommandResult get_related_talks(DatabaseState& db, const std::string& book, std::int64_t chapter) {
    return db.with_connection([&](Connection& connection) {
        // Both conditions test the same reference row: a talk that cites chapter 3 of another book
        // does not match chapter 3 of this one.
        return query_talk_records(connection,
                                  "SELECT DISTINCT t.id, t.speaker, t.title, t.date, t.conference, t.url, t.summary"
                                  " FROM talks t JOIN talk_scripture_refs r ON t.id = r.talk_id"
                                  " WHERE r.book_title = ?1 AND r.chapter = ?2 ORDER BY t.date DESC",
                                  {std::string_view(book), chapter});
    });
}

CommandResult search_talks(DatabaseState& db, const std::string& q) {
    // Built before the connection is requested, since it needs no database.
    const std::string expression = build_fts_query(q);
    return db.with_connection([&](Connection& connection) {
        // FTS5's rank puts the best match first, so the limit keeps the 50 best. The join relies
        // on each index rowid being the id of its talk.
        return query_talk_records(connection,
                                  "SELECT t.id, t.speaker, t.title, t.date, t.conference, t.url, t.summary"
                                  " FROM talks_fts fts JOIN talks t ON fts.rowid = t.id WHERE talks_fts MATCH ?1"
                                  " ORDER BY rank LIMIT 50",
                                  {std::string_view(expression)});
    });
}

}  // namespace

void register_talk_commands(CommandRegistry& registry) {
    registry.add("get_related_talks", [](const Invocation& in) {
        return get_related_talks(in.db(), in.text("book"), in.integer("chapter"));
    });
    registry.add("search_talks", [](const Invocation& in) { return search_talks(in.db(), in.text("q")); });
}

}  // namespace lectaria
