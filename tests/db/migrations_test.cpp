/*
 * Runs the schema migrations on a SQLite file in a temporary folder and checks what they leave
 * behind. A test sets up a starting state with plain SQL, calls run_migrations on the fixture's
 * connection, then reads the recorded versions and the tables back through that connection. The
 * states range from an empty file to recorded versions without their tables and a COMMIT blocked
 * by a second connection.
 */
#include "db/migrations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/row_queries.h"
#include "db/user_data_restore.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using testing::exec_or_fail;
using testing::integer_or_fail;
using testing::open_or_fail;

// A failed lookup becomes an empty list, so the caller's expectation fails instead of an error
// being dereferenced.
std::vector<std::string> columns_of(Connection& db, const std::string& table) {
    auto columns = table_columns(db, "main", table);
    return columns ? *columns : std::vector<std::string>{};
}

// Joins the versions in ascending order without a separator: rows 1, 2, 3 and 4 read "1234". That
// is unambiguous for one-digit versions only. schema_migrations must exist before the call.
std::string versions(Connection& db) {
    auto rows = query_list(db, "SELECT version FROM schema_migrations ORDER BY version", {},
                           {{"version", ColumnKind::Integer}});
    std::string text;
    for (const auto& row : *rows) {
        text += std::to_string(row["version"].get<int>());
    }
    return text;
}

class MigrationsTest : public ::testing::Test {
protected:
    // Declared before db, whose initializer uses it; destruction runs in reverse, so the
    // connection goes before the folder.
    testing::TempFolder folder;
    Connection db = open_or_fail(folder / "m.db");
};

TEST_F(MigrationsTest, NewDatabaseGetsEveryTableAndVersion) {
    ASSERT_TRUE(run_migrations(db));
    EXPECT_EQ(versions(db), "1234");
    EXPECT_EQ(columns_of(db, "highlights"),
              (std::vector<std::string>{"id", "verse_id", "color", "created_at", "start_offset", "end_offset",
                                        "highlighted_text"}));
    for (const char* table : {"notes", "reading_progress", "settings", "translation_cache"}) {
        EXPECT_FALSE(columns_of(db, table).empty()) << table;
    }
    exec_or_fail(db, "INSERT INTO notes (verse_id, text) VALUES (1, 'n')");
    // SQLite ranks text above numbers, so the comparison alone would accept a date string; typeof
    // rules that out. The INSERT names no created_at, so the schema has to fill it.
    EXPECT_EQ(integer_or_fail(db, "SELECT typeof(created_at) = 'integer' AND created_at > 1600000000 AS n FROM notes"),
              1);
    ASSERT_TRUE(run_migrations(db));  // up to date: nothing more to do
    EXPECT_EQ(versions(db), "1234");
}

TEST_F(MigrationsTest, ExistingOffsetColumnCountsAsAdded) {
    // Version 4 is not recorded, yet start_offset, one of its columns, exists. SQLite refuses a
    // duplicate column, so the run may add just the other two: 5 + 2 = 7.
    exec_or_fail(db,
                 "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER);"
                 "INSERT INTO schema_migrations (version) VALUES (1), (2), (3);"
                 "CREATE TABLE highlights (id INTEGER PRIMARY KEY AUTOINCREMENT, verse_id INTEGER NOT NULL,"
                 " color TEXT NOT NULL DEFAULT 'gold', created_at INTEGER, start_offset INTEGER);");
    ASSERT_TRUE(run_migrations(db));
    EXPECT_EQ(versions(db), "1234");
    EXPECT_EQ(columns_of(db, "highlights").size(), 7u);
}

TEST_F(MigrationsTest, MissingTableBehindRecordedVersionFailsAndRollsBack) {
    // Version 3 is recorded but highlights does not exist, so adding columns to it fails and no
    // new version or table may remain.
    exec_or_fail(db,
                 "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER);"
                 "INSERT INTO schema_migrations (version) VALUES (3);");
    const auto outcome = run_migrations(db);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "no such table: highlights");
    EXPECT_EQ(versions(db), "3");
    EXPECT_EQ(integer_or_fail(db, "SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'notes'"), 0);
}

// A reader's lock makes the COMMIT fail: the migration is rolled back, not
// left open for later statements of the connection to land in unseen.
TEST_F(MigrationsTest, FailedCommitLeavesNoTransactionOpen) {
    // With busy_timeout 0 the lock is reported at once instead of being waited for.
    exec_or_fail(db,
                 "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER);"
                 "INSERT INTO schema_migrations (version) VALUES (1), (2), (3);"
                 "CREATE TABLE highlights (id INTEGER PRIMARY KEY AUTOINCREMENT, verse_id INTEGER NOT NULL,"
                 " color TEXT NOT NULL DEFAULT 'gold', created_at INTEGER);"
                 "PRAGMA busy_timeout=0;");
    Connection reader = open_or_fail(folder / "m.db");
    // A plain BEGIN takes no lock; the SELECT takes the shared one, and the open transaction holds
    // it until the reader's COMMIT below.
    exec_or_fail(reader, "BEGIN; SELECT COUNT(*) FROM highlights;");

    const auto outcome = run_migrations(db);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "database is locked");
    // Nonzero means no transaction is open. SQLite leaves a transaction open when its COMMIT fails
    // as busy, so getting here takes an explicit rollback.
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);

    exec_or_fail(reader, "COMMIT");
    EXPECT_EQ(versions(db), "123");
    ASSERT_TRUE(run_migrations(db));
    EXPECT_EQ(versions(db), "1234");
    EXPECT_EQ(columns_of(db, "highlights").size(), 7u);
}

TEST_F(MigrationsTest, UnversionedUserTablesAreKeptAndCompleted) {
    // Without schema_migrations the run meets tables it has no record of. highlights grows from 4
    // columns to 7 and the stored rows stay.
    exec_or_fail(db,
                 "CREATE TABLE highlights (id INTEGER PRIMARY KEY AUTOINCREMENT, verse_id INTEGER NOT NULL,"
                 " color TEXT NOT NULL DEFAULT 'gold', created_at INTEGER);"
                 "INSERT INTO highlights (verse_id, color) VALUES (7, 'rose');"
                 "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                 "INSERT INTO settings VALUES ('theme', 'dark');");
    ASSERT_TRUE(run_migrations(db));
    EXPECT_EQ(versions(db), "1234");
    EXPECT_EQ(columns_of(db, "highlights").size(), 7u);
    EXPECT_EQ(integer_or_fail(db, "SELECT COUNT(*) AS n FROM highlights WHERE color = 'rose'"), 1);
    EXPECT_EQ(integer_or_fail(db, "SELECT COUNT(*) AS n FROM settings"), 1);
}

TEST_F(MigrationsTest, LaterVersionIsLeftAlone) {
    // 9 is above 4, the last version a full run records; the run succeeds and records nothing of
    // its own.
    exec_or_fail(db,
                 "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at INTEGER);"
                 "INSERT INTO schema_migrations (version) VALUES (9);");
    ASSERT_TRUE(run_migrations(db));
    EXPECT_EQ(versions(db), "9");
}

}  // namespace
}  // namespace lectaria
