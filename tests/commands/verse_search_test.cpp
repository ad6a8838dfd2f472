/*
 * Checks search_lectaria: how typed text becomes search words, the shape of a row, the volume
 * filter, and paging by limit and offset. The two fixture helpers reduce an answer to its ids or
 * its row count, and the tests compare those with tables of cases.
 */
#include <gtest/gtest.h>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::values_of;

class VerseSearch : public testing::LibraryTest<> {
protected:
    // The ids stay in the order the search gave them, which the paging test relies on.
    json ids(const json& arguments) { return json(values_of(h.value("search_lectaria", arguments), "id")); }
    std::size_t count(const json& arguments) { return h.value("search_lectaria", arguments).size(); }
};

struct TypedQuery {
    const char* q;
    json ids;  // sorted
};

// What the user types is searched as words; nothing reaches FTS5 as syntax.
TEST_F(VerseSearch, TypedTextIsSearchedAsWords) {
    const TypedQuery cases[] = {
        {"faith & works", {9}},
        {"\"faith\" works* -", {9}},
        {"faith OR light", json::array()},   // as an operator it would find five verses
        {"faith NOT works", json::array()},  // as an operator it would find Alma 32
        {"text:faith", json::array()},       // no column filter
        {"faith)", {9, 10, 11}},
        {"NEAR(", json::array()},
        {"*", json::array()},
        {"Lord's", {13}},
        {"", json::array()},
        {"  ", json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        json found = ids({{"q", c.q}});
        // This test asks which verses are found, not how they rank, so the ids are sorted to match
        // the table.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.ids);
    }
}

TEST_F(VerseSearch, AnswersVerseObjects) {
    const json rows = h.value("search_lectaria", {{"q", "shepherd"}});
    // Fatal on a wrong count, because the next line reads the first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (json{{"id", 2},
                             {"verse_number", 1},
                             {"text", "The Lord is my shepherd; I shall not want."},
                             {"reference", "Psalms 23:1"},
                             {"book_title", "Psalms"},
                             {"volume_title", "Old Testament"},
                             {"chapter_number", 23}}));
}

TEST_F(VerseSearch, VolumeFilterByAbbreviation) {
    struct Case {
        json volume;
        std::size_t rows;
    };
    // An empty or null volume means no filter, so the 2 rows from "bom" and the 1 from "nt" add up
    // to 3. The abbreviation is case-sensitive, and an unknown one finds nothing instead of
    // failing.
    const Case cases[] = {{"bom", 2}, {"nt", 1}, {"", 3}, {nullptr, 3}, {"BOM", 0}, {"nope", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume.dump());
        EXPECT_EQ(count({{"q", "faith"}, {"volume", c.volume}}), c.rows);
    }
    // Leaving the argument out gives the same count as passing null.
    EXPECT_EQ(count({{"q", "faith"}}), 3u);
}

// Limits are held to 1..200, with 50 for null. The last pages run short: offset 190 leaves 205 -
// 190 = 15 rows although 50 were asked for, and offset 204 leaves 1.
TEST_F(VerseSearch, LimitIsClampedAndOffsetFloorsAtZero) {
    struct Case {
        json limit;
        json offset;
        std::size_t rows;
    };
    // 205 verses hold "statutes".
    const Case cases[] = {{nullptr, nullptr, 50}, {0, nullptr, 1}, {-5, nullptr, 1}, {7, nullptr, 7},
                          {1000, nullptr, 200},   {200, 200, 5},   {200, 0, 200},    {50, 190, 15},
                          {50, -3, 50},           {50, 500, 0},    {nullptr, 204, 1}};
    for (const auto& c : cases) {
        // Several cases share a row count, so the trace names the limit and offset that failed.
        SCOPED_TRACE(c.limit.dump() + " " + c.offset.dump());
        json arguments = {{"q", "statutes"}, {"limit", c.limit}, {"offset", c.offset}};
        EXPECT_EQ(count(arguments), c.rows);
    }
}

TEST_F(VerseSearch, OffsetPagesThroughOneOrder) {
    // Rows 4 to 6 of one long page must equal the page of three at offset 3. This holds only if
    // separate calls sort equal matches the same way; otherwise a reader paging on could see a
    // verse twice or miss one.
    const json first_six = ids({{"q", "statutes"}, {"limit", 6}});
    const json second_three = ids({{"q", "statutes"}, {"limit", 3}, {"offset", 3}});
    EXPECT_EQ(second_three, json(std::vector<json>(first_six.begin() + 3, first_six.end())));
    EXPECT_EQ(ids({{"q", "statutes"}, {"limit", 3}, {"offset", -3}}), ids({{"q", "statutes"}, {"limit", 3}}));
}

}  // namespace
}  // namespace lectaria
