/*
 * Runs restore_user_data against a freshly migrated database and an old file on disk, and checks
 * which rows and columns come across, which side wins a conflict and how a failure is told. The
 * fixture keeps the fresh connection open throughout. A test first writes old.db in the same
 * temporary folder and lets go of it, then calls restore(), which hands over only the path, and
 * queries the fresh side. The last test checks the column matching alone, without a database.
 */
#include "db/user_data_restore.h"

#include <gtest/gtest.h>

#include "db/migrations.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using testing::exec_or_fail;
using testing::integer_or_fail;
using testing::open_or_fail;

class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run_migrations(fresh)); }

    // Callers drop the returned connection, so it closes at the end of their statement and old.db
    // is a finished file before restore() reads it.
    Connection make_old(const std::string& schema_and_rows) {
        auto old = open_or_fail(folder / "old.db");
        exec_or_fail(old, schema_and_rows);
        return old;
    }
    Status restore() { return restore_user_data(fresh, (folder / "old.db").string()); }

    // Declared before the connection, whose initializer needs the folder; members are destroyed in
    // reverse, so the database closes before its folder goes.
    testing::TempFolder folder;
    Connection fresh = open_or_fail(folder / "fresh.db");
};

TEST_F(RestoreTest, EveryTableComesBackWithItsIdsAndFreshSettingsWin) {
    {
        // The ids 41 and 17 are ones an empty table would not hand out itself, so finding them
        // again shows they were copied and not renumbered.
        auto old = open_or_fail(folder / "old.db");
        ASSERT_TRUE(run_migrations(old));
        exec_or_fail(old,
                     "INSERT INTO highlights (id, verse_id, color, start_offset, end_offset, highlighted_text)"
                     " VALUES (41, 5, 'sky', 2, 7, 'faith');"
                     "INSERT INTO notes (id, verse_id, text) VALUES (17, 5, 'remember');"
                     "INSERT INTO reading_progress (volume_abbr, book_title, chapter) VALUES ('bom', 'Alma', 32);"
                     "INSERT INTO settings VALUES ('theme', 'dark'), ('fontSize', '20');"
                     "INSERT INTO translation_cache (verse_id, language, translated_text) VALUES (5, 'es', 'fe');");
    }
    // Must come before the restore: both sides then hold 'theme', and the row already in the fresh
    // copy has to stay 'light'.
    exec_or_fail(fresh, "INSERT INTO settings VALUES ('theme', 'light')");
    ASSERT_TRUE(restore());
    EXPECT_EQ(integer_or_fail(fresh, "SELECT end_offset AS n FROM highlights WHERE id = 41"), 7);
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM notes WHERE id = 17 AND text = 'remember'"), 1);
    EXPECT_EQ(integer_or_fail(fresh, "SELECT chapter AS n FROM reading_progress"), 32);
    EXPECT_EQ(integer_or_fail(fresh, "SELECT value = 'light' AS n FROM settings WHERE key = 'theme'"), 1);
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM translation_cache"), 1);
    // Numbering goes on after the restored ids: the highest is 17, so the next note gets 18.
    exec_or_fail(fresh, "INSERT INTO notes (verse_id, text) VALUES (6, 'next')");
    EXPECT_EQ(integer_or_fail(fresh, "SELECT MAX(id) AS n FROM notes"), 18);
    // The old file must not stay attached to the fresh connection once the restore is over.
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM pragma_database_list WHERE name = 'olddb'"), 0);
}

TEST_F(RestoreTest, MissingTableAndMissingColumnsAreHandledPerTable) {
    make_old(
        "CREATE TABLE highlights (id INTEGER PRIMARY KEY, verse_id INTEGER NOT NULL, color TEXT NOT NULL,"
        " created_at INTEGER);"
        "INSERT INTO highlights VALUES (3, 9, 'sage', 100);"
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, verse_id INTEGER NOT NULL);"
        "INSERT INTO notes VALUES (1, 9);");
    ASSERT_TRUE(restore());
    EXPECT_EQ(integer_or_fail(fresh,
                              "SELECT COUNT(*) AS n FROM highlights WHERE id = 3 AND color = 'sage'"
                              " AND start_offset IS NULL AND highlighted_text IS NULL"),
              1);
    // The old notes table has no text column to supply the required value, yet the restore as a
    // whole still succeeds.
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM notes"), 0);  // NOT NULL text: left out
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM translation_cache"), 0);
}

TEST_F(RestoreTest, TypeMismatchSkipsOnlyThatTableWithADiagnostic) {
    // 'abc' cannot become an integer primary key, so the notes copy fails, while the settings
    // beside it are fit to copy.
    make_old(
        "CREATE TABLE notes (id TEXT, verse_id INTEGER, text TEXT);"
        "INSERT INTO notes VALUES ('abc', 1, 'x');"
        "CREATE TABLE settings (key TEXT, value TEXT);"
        "INSERT INTO settings VALUES ('language', 'es');");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(restore());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[db] user-data restore skipped notes: datatype mismatch\n");
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM settings WHERE value = 'es'"), 1);
}

TEST_F(RestoreTest, OldCopyContributesValuesNeverNames) {
    // The doubled quote is part of the third column's name. Put into a statement unescaped, that
    // name would end the quoting and drop notes; only key and value, which the fresh table has
    // too, may take part.
    make_old(
        "CREATE TABLE settings (key TEXT, value TEXT, \"x\"\"); DROP TABLE notes; --\" TEXT);"
        "INSERT INTO settings VALUES ('theme', 'dark', 'y');");
    ASSERT_TRUE(restore());
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'notes'"), 1);
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM settings"), 1);
}

TEST_F(RestoreTest, EmptyFileRestoresNothingAndNonDatabaseFails) {
    // SQLite takes a file of zero bytes as a database without tables, so there is nothing to copy
    // and no error.
    testing::write_file(folder / "old.db", "");
    EXPECT_TRUE(restore());
    testing::write_file(folder / "old.db", std::string(4096, 'x'));
    const auto failed = restore();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "file is not a database");
    EXPECT_EQ(integer_or_fail(fresh, "SELECT COUNT(*) AS n FROM pragma_database_list WHERE name = 'olddb'"), 0);
}

TEST(CommonColumns, KeepMainOrderAndCompareCaseSensitively) {
    // "Text" and "text" do not match and "b" is on one side only; "id" comes before "a" because
    // the first list sets the order.
    EXPECT_EQ(common_columns({"id", "Text", "b", "a"}, {"a", "text", "id"}), (std::vector<std::string>{"id", "a"}));
}

}  // namespace
}  // namespace lectaria
