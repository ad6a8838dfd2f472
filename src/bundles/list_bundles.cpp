/*
 * Answers list_bundles by setting the bundle catalog against what the database holds. The catalog
 * text is parsed first, and a parse error ends the command before the database is touched; one
 * connection then serves both the verse counts and the hymn count. Catalog entries keep their own
 * fields and gain an installed flag and a count, so the catalog decides which bundles are listed
 * and the tables decide which are installed.
 */
#include <cstdint>
#include <map>
#include <string>

#include "bundles/bundle_catalog.h"
#include "db/database_state.h"
#include "db/row_queries.h"

namespace lectaria {

namespace {

constexpr std::string_view kHymnalBundleId = "hymns";

// Verses counted through their own volume_id, keyed by volume abbreviation; a
// later row with the same abbreviation wins.
Result<std::map<std::string, std::int64_t>> verse_counts_by_volume(Connection& connection) {
    // The LEFT JOIN keeps a volume without verses, and COUNT(vs.id) skips the NULL that such a
    // volume yields, so it counts 0 where COUNT(*) would give 1.
    auto rows = TRY(query_list(
        connection,
        "SELECT v.id, v.abbreviation, COUNT(vs.id) AS verse_count FROM volumes v"
        " LEFT JOIN verses vs ON vs.volume_id = v.id GROUP BY v.id",
        {}, {{"id", ColumnKind::Integer}, {"abbreviation", ColumnKind::Text}, {"verse_count", ColumnKind::Integer}}));
    std::map<std::string, std::int64_t> counts;
    for (const auto& row : rows) {
        counts[row["abbreviation"].get<std::string>()] = row["verse_count"].get<std::int64_t>();
    }
    return counts;
}

// A missing or unreadable hymns table means no hymnal, not a failure.
std::int64_t hymn_count(Connection& connection) {
    auto row = query_optional(connection, "SELECT COUNT(*) FROM hymns", {}, {{"count", ColumnKind::Integer}});
    if (!row || !row->has_value()) {
        return 0;
    }
    return (**row)["count"].get<std::int64_t>();
}

CommandResult list_bundles(DatabaseState& db) {
    Json catalog;
    try {
        catalog = Json::parse(bundle_catalog_text());
    } catch (const Json::parse_error& error) {
        return make_error(error.what());
    }
    return db.with_connection([&](Connection& connection) -> CommandResult {
        auto verse_counts = TRY(verse_counts_by_volume(connection));
        const std::int64_t hymns = hymn_count(connection);

        // The catalog's own verse_count and volume_id are reported, never consulted.
        Json bundles = Json::array();
        // Each entry is a copy, so it can be changed and moved away while the catalog stays whole
        // for the version read below.
        for (Json entry : catalog.value("bundles", Json::array())) {
            const std::string id = entry.value("id", std::string());
            std::int64_t count = 0;
            // The hymnal is measured in hymns, not verses. An id that matches no volume
            // abbreviation stays at 0 and so reads as not installed.
            if (id == kHymnalBundleId) {
                count = hymns;
            } else if (const auto found = verse_counts.find(id); found != verse_counts.end()) {
                count = found->second;
            }
            entry["installed"] = count > 0;
            entry["installed_verse_count"] = count;
            bundles.push_back(std::move(entry));
        }
        return Json{{"bundles", std::move(bundles)}, {"version", catalog.value("version", Json())}};
    });
}

}  // namespace

void register_bundle_commands(CommandRegistry& registry) {
    registry.add("list_bundles", [](const Invocation& in) { return list_bundles(in.db()); });
}

}  // namespace lectaria
