/*
 * Reads volumes, books, chapters, single verses and statistics through the commands and compares
 * the JSON with the rows of the fixture. The list commands answer an empty array when nothing
 * matches, while get_verse wants one row and reports an error without it. Where a test needs other
 * rows, it writes them with exec_on before it calls the command.
 */
#include <gtest/gtest.h>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::values_of;

using Browsing = testing::LibraryTest<>;

// A missing description stays in the object as null; the key is not left out.
TEST_F(Browsing, VolumesInIdOrderWithNullDescription) {
    const json volumes = h.value("get_volumes");
    EXPECT_EQ(values_of(volumes, "abbreviation"), (std::vector<json>{"ot", "nt", "bom", "dc", "pgp", "apoc"}));
    EXPECT_EQ(volumes[2],
              (json{{"id", 3}, {"title", "Book of Mormon"}, {"abbreviation", "bom"}, {"description", nullptr}}));
}

TEST_F(Browsing, BooksOfAVolumeInBookOrder) {
    const json books = h.value("get_books", {{"volume", "bom"}});
    EXPECT_EQ(values_of(books, "title"), (std::vector<json>{"1 Nephi", "Alma", "3 Nephi"}));
    EXPECT_EQ(books[0], (json{{"id", 10},
                              {"title", "1 Nephi"},
                              {"book_order", 1},
                              {"num_chapters", 22},
                              {"volume_title", "Book of Mormon"}}));
    // The abbreviation is compared exactly: other letter case or a leading blank finds nothing.
    EXPECT_EQ(h.value("get_books", {{"volume", "BOM"}}), json::array());
    EXPECT_EQ(h.value("get_books", {{"volume", " bom"}}), json::array());
}

TEST_F(Browsing, ChapterVersesInVerseOrder) {
    const json verses = h.value("get_chapter", {{"book", "Alma"}, {"chapter", 32}});
    EXPECT_EQ(values_of(verses, "verse_number"), (std::vector<json>{21, 27}));
    EXPECT_EQ(verses[0],
              (json{{"id", 11},
                    {"verse_number", 21},
                    {"text", "And now as I said concerning faith, faith is not to have a perfect knowledge of things."},
                    {"reference", "Alma 32:21"},
                    {"book_title", "Alma"},
                    {"volume_title", "Book of Mormon"},
                    {"chapter_number", 32}}));
    // A long chapter comes back whole, so the list has no row limit below 205.
    EXPECT_EQ(h.value("get_chapter", {{"book", "Psalms"}, {"chapter", 119}}).size(), 205u);
}

TEST_F(Browsing, ChapterThatMatchesNothingIsEmpty) {
    // Titles must agree in case and blanks, and a chapter of zero or less simply finds nothing.
    // The last title contains a quote and SQL, which must be treated as part of the name.
    const json misses[] = {{{"book", "alma"}, {"chapter", 32}},
                           {{"book", "Alma "}, {"chapter", 32}},
                           {{"book", "Alma"}, {"chapter", 0}},
                           {{"book", "Alma"}, {"chapter", -32}},
                           {{"book", "Alma'; DROP TABLE verses; --"}, {"chapter", 32}}};
    for (const auto& arguments : misses) {
        EXPECT_EQ(h.value("get_chapter", arguments), json::array()) << arguments.dump();
    }
    // Both verses are still there, so the DROP TABLE in the title above was compared as text and
    // not run.
    EXPECT_EQ(h.value("get_chapter", {{"book", "Alma"}, {"chapter", 32}}).size(), 2u);
}

TEST_F(Browsing, SingleVerseWithNullReference) {
    const json verse = h.value("get_verse", {{"book", "John"}, {"chapter", 3}, {"verse", 17}});
    EXPECT_EQ(verse["id"], 6);
    EXPECT_EQ(verse["reference"], nullptr);
    EXPECT_EQ(h.error("get_verse", {{"book", "John"}, {"chapter", 3}, {"verse", 99}}), "Query returned no rows");
}

TEST_F(Browsing, DuplicateBookTitlesMergeChaptersInVerseOrder) {
    // Adds a second book called Alma, in volume 6, with a chapter 32 of its own. Its verse 24 must
    // land between 21 and 27, which shows that rows are sorted by verse number across both books,
    // not book by book.
    testing::exec_on(h,
                     "INSERT INTO books VALUES (50, 6, 'Alma', 2, 1);"
                     "INSERT INTO chapters VALUES (50, 50, 32);"
                     "INSERT INTO verses VALUES (50, 50, 6, 24, 'Another Alma.', NULL);");
    const json verses = h.value("get_chapter", {{"book", "Alma"}, {"chapter", 32}});
    EXPECT_EQ(values_of(verses, "verse_number"), (std::vector<json>{21, 24, 27}));
    EXPECT_EQ(verses[1]["volume_title"], "Apocrypha");
}

TEST_F(Browsing, VolumeStatsCountThroughChapters) {
    const json stats = h.value("get_volume_stats");
    // Volumes without books or chapters must be listed too. The test stops here on any other size,
    // as the checks below read up to entry 5.
    ASSERT_EQ(stats.size(), 6u);
    // Gives books, chapters and verses in that order, so entry 0 reads as 2 books, 4 chapters and
    // 208 verses.
    auto counts = [&](std::size_t i) {
        return std::vector<json>{stats[i]["book_count"], stats[i]["chapter_count"], stats[i]["verse_count"]};
    };
    EXPECT_EQ(counts(0), (std::vector<json>{2, 4, 208}));
    EXPECT_EQ(counts(2), (std::vector<json>{3, 5, 4}));
    EXPECT_EQ(counts(4), (std::vector<json>{0, 0, 0}));  // a volume without books
    EXPECT_EQ(counts(5), (std::vector<json>{1, 0, 0}));  // a book without chapters
    EXPECT_EQ(stats[2]["description"], nullptr);
    EXPECT_EQ(stats[0]["title"], "Old Testament");
}

}  // namespace
}  // namespace lectaria
