/*
 * Drives the hymn commands through the fixture's harness h and compares whole JSON answers: the
 * hymnal list, one hymn with its verses, and the search. The expected values are tied to the
 * fixture's content, 58 hymns with numbers from 1 to 155, so a change to that content has to be
 * carried over here.
 */
#include <gtest/gtest.h>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::values_of;

using Hymns = testing::LibraryTest<>;

TEST_F(Hymns, HymnalInHymnNumberOrderWithoutRowIds) {
    const json hymns = h.value("get_hymns");
    ASSERT_EQ(hymns.size(), 58u);
    // Comparing the whole object also shows that no row id is in the list, since one extra key
    // would make the two unequal.
    EXPECT_EQ(hymns[0], (json{{"hymn_number", 1},
                              {"title", "The Morning Breaks"},
                              {"author", "Parley P. Pratt"},
                              {"composer", "George Careless"},
                              {"first_line", "The morning breaks, the shadows flee"}}));
    EXPECT_EQ(hymns[2], (json{{"hymn_number", 3},
                              {"title", "Now Let Us Rejoice"},
                              {"author", nullptr},
                              {"composer", nullptr},
                              {"first_line", nullptr}}));
    // The last of 58 hymns has number 155, so the numbers have gaps and a list index can't stand
    // in for a hymn number.
    EXPECT_EQ(hymns[57]["hymn_number"], 155);
}

TEST_F(Hymns, EmptyHymnalIsAnEmptyList) {
    testing::exec_on(h, "DELETE FROM hymns");
    EXPECT_EQ(h.value("get_hymns"), json::array());
}

TEST_F(Hymns, HymnByNumberWithVersesByRowId) {
    // The id argument is matched against the hymn number, not the row id: asking for 3 answers the
    // row whose id is 5.
    const json hymn = h.value("get_hymn", {{"id", 3}});
    EXPECT_EQ(hymn, (json{{"id", 5},
                          {"hymn_number", 3},
                          {"title", "Now Let Us Rejoice"},
                          {"author", nullptr},
                          {"composer", nullptr},
                          {"first_line", nullptr},
                          {"verses",
                           {{{"verse_number", 1},
                             {"verse_type", "verse"},
                             {"text", "Now let us rejoice in the day of salvation."}}}}}));
}

TEST_F(Hymns, VersesInVerseNumberOrder) {
    const json verses = h.value("get_hymn", {{"id", 2}})["verses"];
    // Two verses share number 1 and both are kept. A hymn without verses answers an empty list,
    // not null.
    EXPECT_EQ(values_of(verses, "verse_number"), (std::vector<json>{1, 1, 2}));
    EXPECT_EQ(h.value("get_hymn", {{"id", 1}})["verses"], json::array());
}

TEST_F(Hymns, UnknownNumberHasNoRows) {
    for (const int number : {0, -2, 999}) {
        EXPECT_EQ(h.error("get_hymn", {{"id", number}}), "Query returned no rows") << number;
    }
}

TEST_F(Hymns, SearchFindsAtMostFifty) {
    EXPECT_EQ(values_of(h.value("search_hymns", {{"q", "spirit, fire!"}}), "hymn_number"), (std::vector<json>{2}));
    EXPECT_EQ(h.value("search_hymns", {{"q", "praise"}}).size(), 50u);
    // The colon doesn't act as a column filter: this finds nothing, although "praise" alone fills
    // the limit of 50.
    EXPECT_EQ(h.value("search_hymns", {{"q", "title:praise"}}), json::array());
    EXPECT_EQ(h.value("search_hymns", {{"q", "?"}}), json::array());
}

}  // namespace
}  // namespace lectaria
