/*
 * Exercises the database layer on a small table: rows become JSON by a list of column kinds,
 * failures come back as exact texts, and prepared statements are reused. The fixture's three rows
 * include a missing name and one that is not valid UTF-8, which the error cases draw on. A
 * separate test opens a file whose name looks like a URI.
 */
#include "db/connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "db/row_queries.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using testing::exec_or_fail;
using testing::open_or_fail;

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        exec_or_fail(db,
                     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT, score REAL);"
                     "INSERT INTO t VALUES (1, 'one', NULL, 1.5), (2, NULL, 'x', NULL), (3, 'bad', 'y', 2);");
        // The bytes are "A", 0xFF and "B". 0xFF cannot occur in UTF-8, and the cast stores it as
        // text without checking, which a plain literal could not express as clearly.
        exec_or_fail(db, "UPDATE t SET name = CAST(x'41ff42' AS TEXT) WHERE id = 3");
    }
    // Declared before the connection, which opens a file inside it and so must also be closed
    // first.
    testing::TempFolder folder;
    Connection db = open_or_fail(folder / "t.db");
};

TEST_F(ConnectionTest, RowsMapToKeySortedObjectsWithNullsWhereAllowed) {
    auto rows = query_list(db, "SELECT id, note FROM t WHERE id <= 2 ORDER BY id", {},
                           {{"id", ColumnKind::Integer}, {"note", ColumnKind::OptionalText}});
    ASSERT_TRUE(rows) << rows.error().text;
    // The JSON library sorts object keys, so the dumped text is stable and can be compared as a
    // string.
    EXPECT_EQ(rows->dump(), R"([{"id":1,"note":null},{"id":2,"note":"x"}])");
}

TEST_F(ConnectionTest, ReadErrorsFailTheWholeQueryWithTheirTexts) {
    struct Case {
        const char* sql;
        std::vector<SqlValue> params;
        const char* expected;
    };
    // The first query reads row 1 without trouble and meets the NULL in row 2, yet no partial list
    // is returned. In the query for nosuch, offset 11 is the length of "SELECT id, ", where the
    // unknown name begins.
    const Case cases[] = {
        {"SELECT id, name AS book_title FROM t ORDER BY id",
         {},
         "Invalid column type Null at index: 1, name: book_title"},
        {"SELECT id, name FROM t WHERE id = 3",
         {},
         "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 1"},
        {"SELECT id, name FROM t WHERE id = ?1",
         {std::int64_t{1}, std::int64_t{2}},
         "Wrong number of parameters passed to query. Got 2, needed 1"},
        {"SELECT id, nosuch FROM t", {}, "no such column: nosuch in SELECT id, nosuch FROM t at offset 11"},
        {"SELECT id, name FROM t WHERE id = 99", {}, "Query returned no rows"},
    };
    for (const auto& c : cases) {
        auto row = query_list(db, c.sql, c.params, {{"id", ColumnKind::Integer}, {"book_title", ColumnKind::Text}});
        // An empty result is an error just for the single-row query, so this case is run again
        // through it and replaces the list result.
        if (std::string(c.expected) == kNoRowsText) {
            row = query_single(db, c.sql, c.params, {{"id", ColumnKind::Integer}, {"name", ColumnKind::Text}});
        }
        ASSERT_FALSE(row) << c.sql;
        EXPECT_EQ(row.error().text, c.expected);
    }
}

TEST_F(ConnectionTest, SingleRowQueryIgnoresFurtherRows) {
    auto row = query_single(db, "SELECT id FROM t ORDER BY id", {}, {{"id", ColumnKind::Integer}});
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["id"], 1);
}

TEST_F(ConnectionTest, CachedStatementsComeBackUnboundAndTheCacheStaysBounded) {
    const char* insert = "INSERT INTO t (id, name, note) VALUES (?1, ?2, ?3)";
    ASSERT_TRUE(execute_write(db, insert, {std::int64_t{10}, std::string_view("ten"), std::string_view("n")}));
    // Same SQL text as the line before, so the cached statement can be used again. The note must
    // be stored as NULL and not keep the "n" bound for row 10.
    ASSERT_TRUE(execute_write(db, insert, {std::int64_t{11}, std::string_view("eleven"), nullptr}));
    auto note = query_single(db, "SELECT note FROM t WHERE id = 11", {}, {{"note", ColumnKind::OptionalText}});
    ASSERT_TRUE(note);
    EXPECT_TRUE((*note)["note"].is_null());

    // Forty different SQL texts push the cache to its limit. The count must then equal the limit
    // exactly: full, but no larger.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(query_list(db, "SELECT " + std::to_string(i) + " AS n", {}, {{"n", ColumnKind::Integer}}));
    }
    EXPECT_EQ(db.cached_statement_count(), Connection::kStatementCacheSize);
}

TEST_F(ConnectionTest, TextWithNulAndAnyUnicodeSurvivesByteForByte) {
    // The literal holds 11 bytes, and the length of 12 takes in its terminator too, so the value
    // has one NUL inside and one at the end.
    const std::string text("a\0b \U0001F600 \u00e9", 12);
    ASSERT_TRUE(execute_write(db, "INSERT INTO t (id, name) VALUES (20, ?1)", {std::string_view(text)}));
    auto row = query_single(db, "SELECT name FROM t WHERE id = 20", {}, {{"name", ColumnKind::Text}});
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["name"].get<std::string>(), text);
}

// SQLite as Debian builds it reads "file:" names as URIs whatever the open
// flags say; a working copy must still be the file its path names.
TEST(ConnectionOpen, ANameThatLooksLikeAUriIsAPlainFile) {
    // Read as a URI, mode=memory would give a database in memory and leave no file. The process id
    // keeps test runs at the same time from sharing a name.
    const std::string name = "file:lectaria-plain-" + std::to_string(::getpid()) + ".db?mode=memory&cache=shared";
    {
        // The block closes the connection, so the second open has to find the row on disk; a
        // database in memory would be gone by then.
        auto db = open_or_fail(name);
        exec_or_fail(db, "CREATE TABLE kept (x); INSERT INTO kept VALUES (1)");
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::current_path() / name));
    {
        auto db = open_or_fail(name);
        EXPECT_EQ(testing::integer_or_fail(db, "SELECT COUNT(*) AS n FROM kept"), 1);
    }
    // The file lies in the current folder, not a temporary one, so it has to be removed by hand
    // once the connection is closed.
    std::filesystem::remove(name);
}

}  // namespace
}  // namespace lectaria
