/*
 * Checks how talks are found for a chapter and by search, using the library that LibraryTest
 * provides. Order, null fields and the size limit are part of what is expected.
 */
#include <gtest/gtest.h>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::values_of;

class Talks : public testing::LibraryTest<> {
protected:
    // Keeps the order of the answer, since the tests compare order as well as content.
    json related_ids(const char* book, int chapter) {
        return json(values_of(h.value("get_related_talks", {{"book", book}, {"chapter", chapter}}), "id"));
    }
};

TEST_F(Talks, RelatedTalksOnceEachNewestFirstUndatedLast) {
    EXPECT_EQ(related_ids("Alma", 32), json({2, 1, 3}));
    EXPECT_EQ(related_ids("Ether", 12), json({2, 4}));
    // Book titles match by exact case. Like a chapter without talks, a title that matches nothing
    // gives an empty list, not an error.
    EXPECT_EQ(related_ids("alma", 32), json::array());
    EXPECT_EQ(related_ids("Alma", 33), json::array());
}

TEST_F(Talks, TalkObjectsKeepNulls) {
    const json talks = h.value("get_related_talks", {{"book", "Alma"}, {"chapter", 32}});
    EXPECT_EQ(talks[0], (json{{"id", 2},
                              {"speaker", "Sister Brown"},
                              {"title", "The Experiment upon the Word"},
                              {"date", "2019-04-06"},
                              {"conference", "April 2019"},
                              {"url", "https://example.org/2"},
                              {"summary", nullptr}}));
    // The third talk is id 3, the undated one that sorts last.
    EXPECT_EQ(talks[2]["date"], nullptr);
}

TEST_F(Talks, SearchFindsAtMostFifty) {
    // Letter case is ignored. Were OR an operator in the last query, talk 2 would be found through
    // "experiment"; as a plain word it leaves no match.
    EXPECT_EQ(values_of(h.value("search_talks", {{"q", "experiment WORD"}}), "id"), (std::vector<json>{2}));
    EXPECT_EQ(h.value("search_talks", {{"q", "conference address"}}).size(), 50u);
    EXPECT_EQ(h.value("search_talks", {{"q", "experiment OR hope"}}), json::array());
}

}  // namespace
}  // namespace lectaria
