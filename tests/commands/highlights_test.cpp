/*
 * Covers the highlight commands: adding, listing one chapter, listing everything and removing. The
 * tests act through commands() and use count and exec to look at the stored rows or to damage
 * them. HighlightsTest also fixes SQLite's clock, which makes created_at predictable and lets a
 * test choose the order of the full list. Ids start at 1 and follow the order of adding, so
 * expected rows can be named by number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fixed_clock.h"
#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::StudyLibrary;

// Serves both colour suites. BadHighlightColorTest derives from it to get a suite name of its own;
// under one name, each test would run with the valid and the invalid values alike.
class HighlightColorTest : public ::testing::TestWithParam<std::string> {
protected:
    StudyLibrary library;
};

TEST_P(HighlightColorTest, StoresTheFiveColourNames) {
    const json answer = library.commands().value("add_highlight", {{"verseId", 1}, {"color", GetParam()}});
    EXPECT_EQ(answer["color"], GetParam());
    EXPECT_EQ(library.count("SELECT COUNT(*) FROM highlights"), 1);
}

INSTANTIATE_TEST_SUITE_P(Valid, HighlightColorTest, ::testing::Values("gold", "rose", "sage", "sky", "lavender"));

class BadHighlightColorTest : public HighlightColorTest {};

TEST_P(BadHighlightColorTest, RejectsAnythingElseAndStoresNothing) {
    EXPECT_EQ(library.commands().error("add_highlight", {{"verseId", 1}, {"color", GetParam()}}),
              "Invalid highlight color: " + GetParam());
    // The colour is checked before anything is written, so a refused call leaves no row behind.
    EXPECT_EQ(library.count("SELECT COUNT(*) FROM highlights"), 0);
}

// Names must match exactly, including case and blanks. The last value is built with an explicit
// length of 5 to keep the zero byte after "gold"; without the length the string would end there
// and be a valid colour.
INSTANTIATE_TEST_SUITE_P(Invalid, BadHighlightColorTest,
                         ::testing::Values("Gold", "GOLD", "gold ", " gold", "", "red", std::string("gold\0", 5)));

// The chapter list has no order of its own.
json sorted_by_id(json rows) {
    // Sorting by id restores the order of adding, which lets the tests compare whole lists or
    // fixed positions.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
    return rows;
}

class HighlightsTest : public ::testing::Test {
protected:
    json add(const json& arguments) const { return library.commands().value("add_highlight", arguments); }
    json chapter(const std::string& book, int number) const {
        return library.commands().value("get_highlights_for_chapter", {{"book", book}, {"chapter", number}});
    }

    // Members are built in this order and destroyed in reverse, so the clock is fixed before the
    // library exists and outlives it.
    testing::FixedSqliteClock clock{1'700'000'000};
    StudyLibrary library;
};

// The insert statement comes from the cache; the ranged highlight's offsets and
// text must not linger in it for the whole-verse one.
TEST_F(HighlightsTest, WholeVerseHighlightAfterARangedOneHasNoOffsets) {
    // The start offset 40 lies behind the end offset 10, and both come back as given: they are
    // neither swapped nor refused.
    const json ranged =
        add({{"verseId", 1}, {"color", "rose"}, {"startOffset", 40}, {"endOffset", 10}, {"highlightedText", "number"}});
    const json whole = add({{"verseId", 1}, {"color", "gold"}});
    // A null argument and an absent one mean the same. Here startOffset and highlightedText are
    // null, while endOffset is left out.
    const json whole_with_nulls =
        add({{"verseId", 1}, {"color", "sky"}, {"startOffset", nullptr}, {"highlightedText", nullptr}});

    EXPECT_EQ(ranged, (json{{"id", 1},
                            {"verse_id", 1},
                            {"color", "rose"},
                            {"start_offset", 40},
                            {"end_offset", 10},
                            {"highlighted_text", "number"}}));
    EXPECT_EQ(whole, (json{{"id", 2},
                           {"verse_id", 1},
                           {"color", "gold"},
                           {"start_offset", nullptr},
                           {"end_offset", nullptr},
                           {"highlighted_text", nullptr}}));
    EXPECT_EQ(whole_with_nulls["start_offset"], nullptr);
    // Looks at the stored columns themselves, because the command's answer alone would not show
    // what values reached the table.
    EXPECT_EQ(library.count("SELECT COUNT(*) FROM highlights WHERE id IN (2, 3) AND start_offset IS NULL"
                            " AND end_offset IS NULL AND highlighted_text IS NULL"),
              2);

    json expected = json::array();
    // The answer of add_highlight has no created_at but the chapter list does, so the fixed
    // clock's time is added to each row before the two are compared.
    for (json row : {ranged, whole, whole_with_nulls}) {
        row["created_at"] = 1'700'000'000;
        expected.push_back(row);
    }
    EXPECT_EQ(sorted_by_id(chapter("Alma", 32)), expected);
}

// The book is matched by title in every volume; other chapters and verses that
// do not exist stay out.
TEST_F(HighlightsTest, ChapterListMatchesTheBookTitleAcrossVolumes) {
    // Verse 2 belongs to Alma 32, and verse 7 to the chapter 32 of a book with the same title in
    // another volume, so both are expected. Verse 6 lies in another chapter.
    const auto in_chapter = add({{"verseId", 2}, {"color", "gold"}})["id"];
    const auto other_volume = add({{"verseId", 7}, {"color", "sage"}})["id"];
    add({{"verseId", 6}, {"color", "gold"}});
    const json missing_verse = add({{"verseId", 999}, {"color", "gold"}});
    // A highlight on a verse that does not exist is still stored and takes id 4.
    EXPECT_EQ(missing_verse["id"], 4);

    const json listed = sorted_by_id(chapter("Alma", 32));
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0]["id"], in_chapter);
    EXPECT_EQ(listed[1]["id"], other_volume);
    EXPECT_EQ(chapter("Alma", 1), json::array());
    // Four highlights were added but three are listed: the one on verse 999 has no verse to show
    // and is left out here as well.
    EXPECT_EQ(library.commands().value("get_all_highlights").size(), 3U);
}

TEST_F(HighlightsTest, AllHighlightsCarryTheirVersesNewestFirst) {
    add({{"verseId", 3}, {"color", "gold"}});
    clock.set(1'700'000'300);
    add({{"verseId", 7}, {"color", "sky"}, {"startOffset", 2}, {"endOffset", 7}, {"highlightedText", "verse"}});
    // The clock goes back, so that order by time and order by id differ: the times 0, 300 and 200
    // seconds after the start must list the ids as 2, 3, 1.
    clock.set(1'700'000'200);
    add({{"verseId", 1}, {"color", "rose"}});

    const json all = library.commands().value("get_all_highlights");
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0], (json{{"id", 2},
                            {"verse_id", 7},
                            {"color", "sky"},
                            {"created_at", 1'700'000'300},
                            {"text", "A verse of the other Alma."},
                            {"reference", nullptr},
                            {"book_title", "Alma"},
                            {"volume_title", "Other Volume"},
                            {"chapter_number", 32},
                            {"verse_number", 9},
                            {"start_offset", 2},
                            {"end_offset", 7},
                            {"highlighted_text", "verse"}}));
    EXPECT_EQ(all[1]["id"], 3);
    EXPECT_EQ(all[1]["reference"], "Alma 32:1");
    EXPECT_EQ(all[2]["id"], 1);
}

// The answer says that the statement ran, not that a row was removed: the second call finds
// nothing and gets the same result.
TEST_F(HighlightsTest, RemoveAnswersDeletedEvenWhenNothingMatched) {
    const auto id = add({{"verseId", 1}, {"color", "gold"}})["id"];
    const json deleted = {{"deleted", true}};
    EXPECT_EQ(library.commands().value("remove_highlight", {{"id", id}}), deleted);
    EXPECT_EQ(library.count("SELECT COUNT(*) FROM highlights"), 0);
    EXPECT_EQ(library.commands().value("remove_highlight", {{"id", id}}), deleted);
}

// One unreadable row fails the whole list rather than vanishing from it.
TEST_F(HighlightsTest, ARowWithoutCreationTimeFailsBothLists) {
    add({{"verseId", 1}, {"color", "gold"}});
    library.exec("UPDATE highlights SET created_at = NULL");
    // One text fits both commands because each of them reads created_at as its fourth column;
    // moving it in one query would make the two messages differ.
    const std::string expected = "Invalid column type Null at index: 3, name: created_at";
    EXPECT_EQ(library.commands().error("get_all_highlights"), expected);
    EXPECT_EQ(library.commands().error("get_highlights_for_chapter", {{"book", "Alma"}, {"chapter", 32}}), expected);
}

}  // namespace
}  // namespace lectaria
