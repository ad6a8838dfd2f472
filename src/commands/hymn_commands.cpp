/*
 * Lists hymns, searches them through a full-text index and opens one with its verses. The list and
 * the search share a single row shape, so their SELECTs must yield the same five columns in the
 * same order. Opening a hymn takes two queries on one connection: the hymn by its number, then its
 * verses by the row id found.
 */
#include <cstdint>
#include <string>

#include "commands/content_commands.h"
#include "commands/search_expression.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

// A list entry carries the hymn number, never the row id: the page opens a hymn by its number.
Result<Json> query_hymn_records(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    return query_list(connection, sql, params,
                      {{"hymn_number", ColumnKind::Integer},
                       {"title", ColumnKind::Text},
                       {"author", ColumnKind::OptionalText},
                       {"composer", ColumnKind::OptionalText},
                       {"first_line", ColumnKind::OptionalText}});
}

CommandResult get_hymns(DatabaseState& db) {
    return db.with_connection([&](Connection& connection) {
        return query_hymn_records(
            connection, "SELECT hymn_number, title, author, composer, first_line FROM hymns ORDER BY hymn_number", {});
    });
}

CommandResult search_hymns(DatabaseState& db, const std::string& q) {
    // Builds the MATCH expression from the typed words before the connection is requested. The
    // string has to live until the query has run, because the parameter is only a view of it.
    const std::string expression = build_fts_query(q);
    return db.with_connection([&](Connection& connection) {
        // The index row id must equal hymns.id for the join to find the right hymn. FTS5 ranks
        // better matches lower, so ascending rank puts the best first, and the LIMIT keeps the top
        // 50.
        return query_hymn_records(connection,
                                  "SELECT h.hymn_number, h.title, h.author, h.composer, h.first_line FROM hymns_fts fts"
                                  " JOIN hymns h ON fts.rowid = h.id WHERE hymns_fts MATCH ?1 ORDER BY rank LIMIT 50",
                                  {std::string_view(expression)});
    });
}

// `number` is the hymn number; the verses hang off the hymn's row id.
CommandResult get_hymn(DatabaseState& db, std::int64_t number) {
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // If this query fails, TRY returns its error and the verses are not queried.
        auto hymn = TRY(query_single(connection,
                                     "SELECT id, hymn_number, title, author, composer, first_line FROM hymns"
                                     " WHERE hymn_number = ?1",
                                     {number},
                                     {{"id", ColumnKind::Integer},
                                      {"hymn_number", ColumnKind::Integer},
                                      {"title", ColumnKind::Text},
                                      {"author", ColumnKind::OptionalText},
                                      {"composer", ColumnKind::OptionalText},
                                      {"first_line", ColumnKind::OptionalText}}));
        // Hymn number and row id can differ: if hymn 5 is stored in row 12, the verses are those
        // with hymn_id 12.
        const auto row_id = hymn["id"].get<std::int64_t>();
        hymn["verses"] = TRY(query_list(
            connection,
            "SELECT verse_number, verse_type, text FROM hymn_verses WHERE hymn_id = ?1 ORDER BY verse_number", {row_id},
            {{"verse_number", ColumnKind::Integer}, {"verse_type", ColumnKind::Text}, {"text", ColumnKind::Text}}));
        return hymn;
    });
}

}  // namespace

void register_hymn_commands(CommandRegistry& registry) {
    registry.add("get_hymns", [](const Invocation& in) { return get_hymns(in.db()); });
    registry.add("search_hymns", [](const Invocation& in) { return search_hymns(in.db(), in.text("q")); });
    // The argument key is "id", yet its value is used as the hymn number.
    registry.add("get_hymn", [](const Invocation& in) { return get_hymn(in.db(), in.integer("id")); });
}

}  // namespace lectaria
