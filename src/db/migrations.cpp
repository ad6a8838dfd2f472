/*
 * Brings the user tables up to the newest schema in numbered steps. The highest version in
 * schema_migrations decides which steps are skipped; each remaining one runs in its own
 * transaction together with the row that records it. A failure therefore keeps the earlier steps,
 * and the next run takes up the failed one again.
 */
#include "db/migrations.h"

#include <array>
#include <cstdint>
#include <vector>

#include "db/row_queries.h"
#include "db/transaction.h"

namespace lectaria {

namespace {

struct Migration {
    std::int64_t version;
    std::string_view batch;                     // run statement after statement
    std::vector<std::string_view> add_columns;  // run one by one, tolerating existing columns
};

// The versions must ascend, because run_migrations walks the array as it stands. A recorded step
// is skipped from then on, so a schema change needs a new entry with a higher number, not an edit
// of an old one.
const std::array<Migration, 4>& migrations() {
    static const std::array<Migration, 4> kMigrations = {{
        {1,
         "CREATE TABLE IF NOT EXISTS highlights ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " verse_id INTEGER NOT NULL,"
         " color TEXT NOT NULL DEFAULT 'gold',"
         " created_at INTEGER DEFAULT (strftime('%s','now')));"
         "CREATE INDEX IF NOT EXISTS idx_highlights_verse ON highlights(verse_id);"
         "CREATE TABLE IF NOT EXISTS notes ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " verse_id INTEGER NOT NULL,"
         " text TEXT NOT NULL,"
         " created_at INTEGER DEFAULT (strftime('%s','now')),"
         " updated_at INTEGER DEFAULT (strftime('%s','now')));"
         "CREATE INDEX IF NOT EXISTS idx_notes_verse ON notes(verse_id);"
         "CREATE TABLE IF NOT EXISTS reading_progress ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " volume_abbr TEXT NOT NULL,"
         " book_title TEXT NOT NULL,"
         " chapter INTEGER NOT NULL,"
         " last_verse INTEGER,"
         " last_read INTEGER DEFAULT (strftime('%s','now')),"
         " UNIQUE(volume_abbr, book_title, chapter));",
         {}},
        {2, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);", {}},
        {3,
         "CREATE TABLE IF NOT EXISTS translation_cache ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " verse_id INTEGER NOT NULL,"
         " language TEXT NOT NULL,"
         " translated_text TEXT NOT NULL,"
         " UNIQUE(verse_id, language));",
         {}},
        {4,
         "",
         {"ALTER TABLE highlights ADD COLUMN start_offset INTEGER",
          "ALTER TABLE highlights ADD COLUMN end_offset INTEGER",
          "ALTER TABLE highlights ADD COLUMN highlighted_text TEXT"}},
    }};
    return kMigrations;
}

constexpr std::string_view kCreateVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations ("
    " version INTEGER PRIMARY KEY,"
    " applied_at INTEGER DEFAULT (strftime('%s','now')))";

Status apply_change(Connection& connection, const Migration& migration) {
    // Version 4 has no batch, only columns to add.
    if (!migration.batch.empty()) {
        TRY(connection.execute_batch(migration.batch));
    }
    // SQLite has no IF NOT EXISTS for ADD COLUMN. Run singly, a column that is there already does
    // not keep the others from being added.
    for (auto statement : migration.add_columns) {
        TRY(execute_ignoring_duplicate_column(connection, statement));
    }
    // Inserted last and within the caller's transaction, so a version is recorded only together
    // with its change.
    TRY(execute_write(connection, "INSERT INTO schema_migrations (version) VALUES (?1)", {migration.version}));
    return {};
}

}  // namespace

Status execute_ignoring_duplicate_column(Connection& connection, std::string_view sql) {
    auto outcome = connection.execute_batch(sql);
    // SQLite reports this case under its general error code, so only the message text tells it
    // from other failures.
    if (!outcome && outcome.error().text.find("duplicate column") != std::string::npos) {
        return {};
    }
    return outcome;
}

Status run_migrations(Connection& connection) {
    TRY(connection.execute_batch(kCreateVersionTable));
    // MAX over an empty table is NULL, which an Integer column may not be; COALESCE makes it 0, so
    // a new database runs all four steps. With 3 recorded, only version 4 runs.
    auto current = query_single(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {},
                                {{"version", ColumnKind::Integer}});
    if (!current) {
        return make_error("Failed to read migration version: " + current.error().text);
    }
    const auto current_version = (*current)["version"].get<std::int64_t>();
    for (const auto& migration : migrations()) {
        if (migration.version <= current_version) {
            continue;
        }
        auto transaction = TRY(Transaction::begin(connection));
        // A failure returns from here before the commit below.
        TRY(apply_change(connection, migration));
        TRY(transaction.commit());
    }
    return {};
}

}  // namespace lectaria
