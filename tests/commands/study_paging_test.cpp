/*
 * Checks the paging of get_all_highlights and get_all_notes with one set of cases. SetUp fills
 * both tables with 210 numbered rows before each case; the test then asks for a page and compares
 * its size and the id of its first row.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;

struct PageCase {
    json arguments;
    std::size_t rows;
    int first_id;  // rows come newest first, and the newest row has the largest id
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.arguments.dump(); }

// More than the largest page of 200, so that the upper clamp and a short last page can both be
// seen.
constexpr int kStored = 210;

// The two paged study lists share one rule: limit clamped to 1..200 (50 when
// absent), offsets of 0 or below start at the first row.
class StudyPagingTest : public ::testing::TestWithParam<std::tuple<std::string, PageCase>> {
protected:
    void SetUp() override {
        // A recursive query that yields 1 to 210. It is placed before both inserts, since a WITH
        // clause lasts for a single statement.
        const std::string numbers =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kStored) + ")";
        // The row number serves as id and as time, so id 210 is the newest. Every note has
        // created_at 0, which leaves updated_at to tell them apart.
        library.exec(
            numbers +
            " INSERT INTO highlights (id, verse_id, color, created_at) SELECT i, 1 + i % 7, 'gold', i FROM n;" +
            numbers +
            " INSERT INTO notes (id, verse_id, text, created_at, updated_at)"
            " SELECT i, 1 + i % 7, 'note', 0, i FROM n;");
    }

    testing::StudyLibrary library;
};

TEST_P(StudyPagingTest, ClampsLimitAndOffset) {
    const auto& [command, c] = GetParam();
    const json page = library.commands().value(command, c.arguments);
    ASSERT_EQ(page.size(), c.rows);
    // A page past the end is empty and has no first row to look at.
    if (c.rows > 0) {
        EXPECT_EQ(page[0]["id"], c.first_id);
    }
}

// Combine runs the nine page cases for both commands. At offset 205, 210 - 205 = 5 rows remain,
// and the first of them has id 5.
INSTANTIATE_TEST_SUITE_P(
    Lists, StudyPagingTest,
    ::testing::Combine(::testing::Values("get_all_highlights", "get_all_notes"),
                       ::testing::Values(PageCase{json::object(), 50, kStored},
                                         PageCase{{{"limit", nullptr}, {"offset", nullptr}}, 50, kStored},
                                         PageCase{{{"limit", 0}}, 1, kStored}, PageCase{{{"limit", -5}}, 1, kStored},
                                         PageCase{{{"limit", 500}}, 200, kStored},
                                         PageCase{{{"limit", 7}, {"offset", -3}}, 7, kStored},
                                         PageCase{{{"limit", 7}, {"offset", 5}}, 7, kStored - 5},
                                         PageCase{{{"limit", 200}, {"offset", 205}}, 5, 5},
                                         PageCase{{{"offset", 300}}, 0, 0})));

}  // namespace
}  // namespace lectaria
