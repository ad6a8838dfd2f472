// Checks the shipped content database built by tools/content-db: the parts of
// it that users' data and the commands depend on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <tuple>

namespace {

// Base of all suites here. The connection is static, so the tests of a suite share it, and the
// derived suites inherit the same open and close steps.
class ContentDb : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, not once per test, and again for each derived suite.
    // Opening read-only makes a missing file an error instead of creating an empty database, and
    // keeps the tests from changing the content they check.
    static void SetUpTestSuite() {
        ASSERT_EQ(sqlite3_open_v2(LECTARIA_CONTENT_DB, &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
            << LECTARIA_CONTENT_DB;
    }
    static void TearDownTestSuite() {
        sqlite3_close(db_);
        // The next suite uses the same pointer, so it must not be left pointing at a closed
        // connection.
        db_ = nullptr;
    }

    // Runs a query with text parameters and returns its rows, columns as text
    // separated by '|', rows by '\n'.
    template <typename... Params>
    static std::string rows(const char* sql, const Params&... params) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        // SQLite numbers parameters from 1, hence the increment before use. Without parameters the
        // fold below expands to nothing and the index is never read, which the attribute allows
        // for. SQLITE_TRANSIENT makes SQLite copy the text, needed because the temporary string is
        // gone before the statement runs.
        [[maybe_unused]] int index = 0;
        (sqlite3_bind_text(stmt, ++index, std::string(params).c_str(), -1, SQLITE_TRANSIENT), ...);
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                if (i > 0)
                    out += '|';
                // SQLite gives a null pointer for an SQL NULL, which must not be appended to a
                // string. In the output it reads the same as the text "NULL".
                out += text ? text : "NULL";
            }
            // Every row ends in a newline, so one row holding 0 is "0\n" and a query without rows
            // is an empty string.
            out += '\n';
        }
        sqlite3_finalize(stmt);
        return out;
    }

    static sqlite3* db_;
};
sqlite3* ContentDb::db_ = nullptr;

// Counted both ways the commands count: through chapters and books (volume
// statistics) and through the verse's own volume id (bundle list).
class VolumeCounts : public ContentDb,
                     public ::testing::WithParamInterface<std::tuple<const char*, const char*, int, int, int>> {};

// The joins give one row per verse, so without DISTINCT the book and chapter counts would equal
// the verse count. The verse total is expected twice, once per way of counting: "ot" must give Old
// Testament|39|929|23145|23145.
TEST_P(VolumeCounts, MatchTheCanon) {
    const auto& [abbreviation, title, books, chapters, verses] = GetParam();
    EXPECT_EQ(rows("SELECT vol.title, COUNT(DISTINCT b.id), COUNT(DISTINCT c.id), COUNT(DISTINCT v.id), "
                   "(SELECT COUNT(*) FROM verses WHERE volume_id = vol.id) "
                   "FROM volumes vol LEFT JOIN books b ON b.volume_id = vol.id "
                   "LEFT JOIN chapters c ON c.book_id = b.id LEFT JOIN verses v ON v.chapter_id = c.id "
                   "WHERE vol.abbreviation = ?1",
                   abbreviation),
              std::string(title) + "|" + std::to_string(books) + "|" + std::to_string(chapters) + "|" +
                  std::to_string(verses) + "|" + std::to_string(verses) + "\n");
}

// The five verse counts add up to 41995, the total the verse id test expects.
INSTANTIATE_TEST_SUITE_P(Library, VolumeCounts,
                         ::testing::Values(std::tuple{"ot", "Old Testament", 39, 929, 23145},
                                           std::tuple{"nt", "New Testament", 27, 260, 7957},
                                           std::tuple{"bom", "Book of Mormon", 15, 239, 6604},
                                           std::tuple{"dc", "Doctrine and Covenants", 1, 138, 3654},
                                           std::tuple{"pgp", "Pearl of Great Price", 5, 16, 635}));

TEST_F(ContentDb, VolumesAreNumberedInLibraryOrder) {
    // The order is set in the subquery, so that the abbreviations reach group_concat sorted by id.
    EXPECT_EQ(rows("SELECT group_concat(abbreviation, ',') FROM (SELECT abbreviation FROM volumes ORDER BY id)"),
              "ot,nt,bom,dc,pgp\n");
}

// Users' highlights and notes point at verse ids: the numbering must not move.
TEST_F(ContentDb, VerseIdsRunFromGenesisToTheArticlesOfFaith) {
    // With unique ids, a lowest id of 1 and a highest equal to the count leave no room for gaps.
    EXPECT_EQ(rows("SELECT MIN(id), MAX(id), COUNT(*) FROM verses"), "1|41995|41995\n");
    EXPECT_EQ(rows("SELECT reference FROM verses WHERE id IN (1, 41995) ORDER BY id"),
              "Genesis 1:1\nArticles of Faith 1:13\n");
}

TEST_F(ContentDb, EveryReferenceNamesItsOwnBookChapterAndVerse) {
    // Counts verses that break the rule, so 0 is the passing answer. IS NOT treats a NULL
    // reference as a difference, where != would give NULL and let the verse slip through.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM verses v JOIN chapters c ON c.id = v.chapter_id "
                   "JOIN books b ON b.id = c.book_id "
                   "WHERE v.reference IS NOT b.title || ' ' || c.chapter_number || ':' || v.verse_number "
                   "OR v.volume_id != b.volume_id"),
              "0\n");
}

// The chapter grid shows 1..num_chapters; a chapter reader lists 1..n verses.
TEST_F(ContentDb, ChaptersAndVersesAreNumberedWithoutGaps) {
    // The stored chapter number must equal both the count and the highest number. For distinct
    // numbers from 1 up, that leaves exactly 1..n.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM books b WHERE num_chapters != (SELECT COUNT(*) FROM chapters "
                   "WHERE book_id = b.id) OR num_chapters != (SELECT MAX(chapter_number) FROM chapters "
                   "WHERE book_id = b.id)"),
              "0\n");
    // Verses numbered 1, 2, 4 would have a count of 3 but a maximum of 4, and their chapter would
    // be counted here.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM chapters c WHERE (SELECT COUNT(*) FROM verses WHERE chapter_id = c.id) "
                   "!= (SELECT MAX(verse_number) FROM verses WHERE chapter_id = c.id)"),
              "0\n");
}

TEST_F(ContentDb, BookOfMormonHasFifteenBooksFromFirstNephi) {
    // Fifteen books with orders from 1 to 15; the second query ties order 1 to 1 Nephi.
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(b.book_order), MAX(b.book_order) FROM books b "
                   "JOIN volumes vol ON vol.id = b.volume_id WHERE vol.abbreviation = 'bom'"),
              "15|1|15\n");
    EXPECT_EQ(rows("SELECT b.title FROM books b JOIN volumes vol ON vol.id = b.volume_id "
                   "WHERE vol.abbreviation = 'bom' ORDER BY b.book_order LIMIT 1"),
              "1 Nephi\n");
}

class BookTitles : public ContentDb, public ::testing::WithParamInterface<std::tuple<const char*, const char*, int>> {};

TEST_P(BookTitles, NameOneBookOfTheRightVolume) {
    const auto& [title, abbreviation, chapters] = GetParam();
    // The title alone must identify the book: a second book of the same name would add a row and
    // fail the comparison.
    EXPECT_EQ(rows("SELECT vol.abbreviation, b.num_chapters FROM books b JOIN volumes vol ON vol.id = b.volume_id "
                   "WHERE b.title = ?1",
                   title),
              std::string(abbreviation) + "|" + std::to_string(chapters) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Library, BookTitles,
                         ::testing::Values(std::tuple{"Philemon", "nt", 1}, std::tuple{"Psalms", "ot", 150},
                                           std::tuple{"Song of Solomon", "ot", 8},
                                           std::tuple{"Doctrine and Covenants", "dc", 138},
                                           std::tuple{"Alma", "bom", 63}, std::tuple{"Articles of Faith", "pgp", 1}));

class DailyVerseReference : public ContentDb, public ::testing::WithParamInterface<const char*> {};

TEST_P(DailyVerseReference, FindsExactlyOneVerse) {
    // A misspelt or missing reference gives 0, and a duplicate gives 2 or more.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM verses WHERE reference = ?1", GetParam()), "1\n");
}

INSTANTIATE_TEST_SUITE_P(Home, DailyVerseReference,
                         ::testing::Values("John 3:16", "Alma 32:21", "1 Nephi 3:7", "Proverbs 3:5", "Psalms 23:1",
                                           "Matthew 11:28", "Moroni 10:4", "2 Nephi 2:25", "Philippians 4:13",
                                           "Joshua 1:9", "Isaiah 40:31", "Romans 8:28", "Jeremiah 29:11", "Mosiah 2:17",
                                           "Doctrine and Covenants 6:36", "Ether 12:27", "Matthew 5:16", "Psalms 46:1",
                                           "Joshua 24:15", "3 Nephi 11:11"));

TEST_F(ContentDb, AlmaThirtyTwoTwentyOneIsTheVerseOnFaith) {
    // instr gives the position of the word, or 0 when it is absent, so the comparison prints 1 for
    // a hit. The reference is checked against the numbers in the joined tables as well.
    EXPECT_EQ(rows("SELECT b.title, c.chapter_number, v.verse_number, instr(v.text, 'faith') > 0 FROM verses v "
                   "JOIN chapters c ON c.id = v.chapter_id JOIN books b ON b.id = c.book_id "
                   "WHERE v.reference = 'Alma 32:21'"),
              "Alma|32|21|1\n");
}

// The search joins the full-text row id to the verse id; a misaligned index
// would answer texts without the word or with another verse's titles.
TEST_F(ContentDb, FullTextMatchFindsVersesHoldingTheWord) {
    // Counts matches whose verse text lacks the word. An index shifted against the verse ids would
    // show up here as a count above 0.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id "
                   "WHERE lectaria_fts MATCH '\"charity\"' AND lower(v.text) NOT LIKE '%charity%'"),
              "0\n");
    // The check above would also pass with an empty index, so this one requires a fair number of
    // matches.
    EXPECT_EQ(rows("SELECT COUNT(*) > 20 FROM lectaria_fts WHERE lectaria_fts MATCH '\"charity\"'"), "1\n");
    // Titles come from the index and the reference from the verses table, so a row joined to the
    // wrong verse shows as a title that disagrees with its reference.
    EXPECT_EQ(rows("SELECT fts.book_title, fts.volume_title, v.reference FROM lectaria_fts fts "
                   "JOIN verses v ON fts.rowid = v.id WHERE lectaria_fts MATCH '\"charity\" AND \"suffereth\"' "
                   "ORDER BY v.id"),
              "1 Corinthians|New Testament|1 Corinthians 13:4\nMoroni|Book of Mormon|Moroni 7:45\n");
}

// Searches look at verse words only, not at the title of the verse's book.
TEST_F(ContentDb, FullTextMatchIgnoresBookTitles) {
    // If titles were searched too, every verse of the book of Philemon would match. One match
    // means the name was found in verse text alone.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM lectaria_fts fts JOIN verses v ON fts.rowid = v.id "
                   "WHERE lectaria_fts MATCH '\"Philemon\"'"),
              "1\n");
}

TEST_F(ContentDb, HymnsAndTalksAreEmpty) {
    // The two MATCH queries also prove that the full-text tables exist and can be searched while
    // empty; a missing table would fail when the statement is prepared.
    EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM hymns), (SELECT COUNT(*) FROM hymn_verses), "
                   "(SELECT COUNT(*) FROM talks), (SELECT COUNT(*) FROM talk_scripture_refs), "
                   "(SELECT COUNT(*) FROM hymns_fts WHERE hymns_fts MATCH '\"love\"'), "
                   "(SELECT COUNT(*) FROM talks_fts WHERE talks_fts MATCH '\"love\"')"),
              "0|0|0|0|0|0\n");
}

// The user tables belong to the program's migrations; a shipped copy that
// carried any would clash with them on the first start.
TEST_F(ContentDb, HoldsOnlyContentTablesInRollbackJournalMode) {
    // Leaves out SQLite's own tables and the helper tables FTS5 keeps beside each index, such as
    // lectaria_fts_data. The indexes themselves stay, since their names end in "_fts". GLOB is
    // used there because LIKE reads an underscore as a wildcard.
    const std::string tables = rows(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "AND name NOT GLOB '*_fts_*' ORDER BY name");
    EXPECT_EQ(tables,
              "books\nchapters\nhymn_verses\nhymns\nhymns_fts\nlectaria_fts\ntalk_scripture_refs\ntalks\n"
              "talks_fts\nverses\nvolumes\n");
    // Write-ahead logging is recorded in the database file itself, so a copy saved in that mode
    // would answer "wal" here.
    EXPECT_EQ(rows("PRAGMA journal_mode"), "delete\n");
}

}  // namespace
