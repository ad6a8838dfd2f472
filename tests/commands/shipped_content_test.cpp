/*
 * Sends commands through a CommandHarness to a copy of the shipped database, so the expected
 * answers rest on the real books and verses. The tests look up references, list the books of a
 * volume, ask for the daily verse and search.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/daily_verse.h"
#include "support/command_harness.h"
#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::CommandHarness;
using testing::TempFolder;
using testing::values_of;

// Answers that depend on the real library, on a copy of the shipped file.
class ShippedContent : public ::testing::Test {
protected:
    // Must be declared before the harness: its initializer copies the database into this folder,
    // and members are destroyed in reverse order, so the harness goes before the folder does.
    TempFolder folder;
    CommandHarness h{testing::copy_shipped_database(folder)};
};

TEST_F(ShippedContent, ReferencesResolveToRealBooks) {
    const std::pair<const char*, json> cases[] = {
        {"Alma 32:21",
         {{"found", true}, {"book_title", "Alma"}, {"chapter", 32}, {"verse", 21}, {"volume_title", "Book of Mormon"}}},
        {"Phil 1",
         {{"found", true},
          {"book_title", "Philemon"},
          {"chapter", 1},
          {"verse", nullptr},
          {"volume_title", "New Testament"}}},
        {"D&C 76:22",
         {{"found", true},
          {"book_title", "Doctrine and Covenants"},
          {"chapter", 76},
          {"verse", 22},
          {"volume_title", "Doctrine and Covenants"}}},
    };
    // Whole objects are compared, so a reference without a verse must carry "verse" as null rather
    // than leave it out. "Phil" also begins Philippians; the expected winner is Philemon.
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(h.value("resolve_reference", {{"query", query}}), expected) << query;
    }
}

TEST_F(ShippedContent, BookOfMormonHasFifteenBooks) {
    const json books = h.value("get_books", {{"volume", "bom"}});
    // Fatal on a wrong size, so that the first element is not read from an empty list.
    ASSERT_EQ(books.size(), 15u);
    EXPECT_EQ(books[0]["title"], "1 Nephi");
}

TEST_F(ShippedContent, VerseOfTheDayIsOneOfTheTwenty) {
    // The choice is left open: whichever verse the command picks passes if its reference is in the
    // list.
    const json verse = h.value("daily_verse");
    EXPECT_NE(std::find(kDailyVerseReferences.begin(), kDailyVerseReferences.end(), verse["reference"]),
              kDailyVerseReferences.end())
        << verse.dump();
}

TEST_F(ShippedContent, AmpersandBetweenWordsStillFinds) {
    // Asks for 200 rows, the largest page the search gives, because the wanted verse may stand
    // anywhere in the results.
    const json references =
        values_of(h.value("search_lectaria", {{"q", "faith & works"}, {"limit", 200}}), "reference");
    EXPECT_NE(std::find(references.begin(), references.end(), "James 2:18"), references.end());
}

}  // namespace
}  // namespace lectaria
