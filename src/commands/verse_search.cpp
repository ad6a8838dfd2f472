/*
 * Searches verses by full text, in all volumes or in one, and returns one page of verse objects.
 * The page window and the cleaned expression are settled before the connection is requested.
 * Ranking and paging are left to SQL.
 */
#include <optional>
#include <string>

#include "commands/content_commands.h"
#include "commands/page_window.h"
#include "commands/search_expression.h"
#include "commands/verse_records.h"
#include "db/database_state.h"

namespace lectaria {

namespace {

// Names the verse table v, as the shared joins require. The index rowid must be the verse id.
constexpr std::string_view kSearchSource = "lectaria_fts fts JOIN verses v ON fts.rowid = v.id";

// Two fixed texts, so the statement cache keeps both compiled.
CommandResult search_lectaria(DatabaseState& db, const std::string& q, const std::optional<std::string>& volume,
                              std::optional<std::int64_t> limit, std::optional<std::int64_t> offset) {
    // Both texts are built on the first call and reused unchanged afterwards.
    static const std::string kAllVolumesSql =
        verse_record_statement(kSearchSource, "WHERE lectaria_fts MATCH ?1 ORDER BY rank LIMIT ?2 OFFSET ?3");
    static const std::string kOneVolumeSql = verse_record_statement(
        kSearchSource, "WHERE lectaria_fts MATCH ?1 AND vol.abbreviation = ?2 ORDER BY rank LIMIT ?3 OFFSET ?4");
    const PageWindow page = page_window(limit, offset);
    const std::string expression = build_fts_query(q);
    return db.with_connection([&](Connection& connection) -> CommandResult {
        // An empty volume counts as none. Limit and offset are ?3 and ?4 with a volume but ?2 and
        // ?3 without, so each parameter list fits only its own statement.
        if (volume && !volume->empty()) {
            return query_verse_records(
                connection, kOneVolumeSql,
                {std::string_view(expression), std::string_view(*volume), page.limit, page.offset});
        }
        return query_verse_records(connection, kAllVolumesSql, {std::string_view(expression), page.limit, page.offset});
    });
}

}  // namespace

void register_verse_search_command(CommandRegistry& registry) {
    registry.add("search_lectaria", [](const Invocation& in) {
        return search_lectaria(in.db(), in.text("q"), in.optional_text("volume"), in.optional_integer("limit"),
                               in.optional_integer("offset"));
    });
}

}  // namespace lectaria
