/*
 * Picks the verse of the day from a fixed list and answers it as a full verse record. The database
 * clock supplies a day number, its remainder selects a reference, and that reference is looked up
 * in verses.
 */
#include "commands/daily_verse.h"

#include <cstdint>
#include <string>

#include "commands/content_commands.h"
#include "commands/verse_records.h"
#include "db/database_state.h"

namespace lectaria {

// The order decides which day shows which verse, and each text must equal a stored
// verses.reference exactly, since the lookup uses plain equality.
const std::array<std::string_view, 20> kDailyVerseReferences{
    "John 3:16",     "Alma 32:21",   "1 Nephi 3:7",    "Proverbs 3:5",     "Psalms 23:1",
    "Matthew 11:28", "Moroni 10:4",  "2 Nephi 2:25",   "Philippians 4:13", "Joshua 1:9",
    "Isaiah 40:31",  "Romans 8:28",  "Jeremiah 29:11", "Mosiah 2:17",      "Doctrine and Covenants 6:36",
    "Ether 12:27",   "Matthew 5:16", "Psalms 46:1",    "Joshua 24:15",     "3 Nephi 11:11",
};

namespace {

// Julian days begin at noon, so the day number (and the verse) changes at 12:00
// local time. A failure here is not worth an error: it picks the first verse.
std::int64_t local_day_number(Connection& connection) {
    auto row = query_optional(connection, "SELECT CAST(julianday('now','localtime') AS INTEGER)", {},
                              {{"day", ColumnKind::Integer}});
    if (!row || !row->has_value()) {
        return 0;
    }
    return (**row)["day"].get<std::int64_t>();
}

CommandResult daily_verse(DatabaseState& db) {
    static const std::string kSql = verse_record_statement("verses v", "WHERE v.reference = ?1 LIMIT 1");
    return db.with_connection([&](Connection& connection) -> CommandResult {
        const auto count = static_cast<std::int64_t>(kDailyVerseReferences.size());
        // Adding count before the second remainder keeps the index in 0..19 even for a negative
        // day. Day 2460007 gives 7, which is "2 Nephi 2:25"; day -3 would give 17.
        const std::int64_t index = (local_day_number(connection) % count + count) % count;
        return query_verse_record(connection, kSql, {kDailyVerseReferences[static_cast<std::size_t>(index)]});
    });
}

}  // namespace

void register_daily_verse_command(CommandRegistry& registry) {
    registry.add("daily_verse", [](const Invocation& in) { return daily_verse(in.db()); });
}

}  // namespace lectaria
