/*
 * Checks how reading progress is stored and listed. A save either adds a row or renews the one for
 * the same volume name, book and chapter, and the list returns the latest places first, at most
 * twenty. The tests move a fixed clock between saves, so the expected times and order are exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/fixed_clock.h"
#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;

class ReadingProgressTest : public ::testing::Test {
protected:
    void save(const json& arguments) const {
        EXPECT_EQ(library.commands().value("save_reading_progress", arguments), (json{{"saved", true}}));
    }
    json progress() const { return library.commands().value("get_reading_progress"); }

    testing::FixedSqliteClock clock{1'700'000'000};
    testing::StudyLibrary library;
};

TEST_F(ReadingProgressTest, ASecondSaveKeepsTheRowAndClearsTheVerse) {
    EXPECT_EQ(progress(), json::array());
    save({{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 32}, {"lastVerse", 21}});
    save({{"volumeAbbr", "bom"}, {"bookTitle", "Ether"}, {"chapter", 12}});
    clock.set(1'700'000'060);
    // Hits the key of row 1 again: the id stays, the time is renewed and the verse left out
    // becomes null. The clock has to move first, because on a tie the larger id, 2, would lead.
    save({{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 32}});

    EXPECT_EQ(progress(), (json{{{"id", 1},
                                 {"volume_abbr", "BOOK OF MORMON"},
                                 {"book_title", "Alma"},
                                 {"chapter", 32},
                                 {"last_verse", nullptr},
                                 {"last_read", 1'700'000'060}},
                                {{"id", 2},
                                 {"volume_abbr", "bom"},
                                 {"book_title", "Ether"},
                                 {"chapter", 12},
                                 {"last_verse", nullptr},
                                 {"last_read", 1'700'000'000}}}));
}

TEST_F(ReadingProgressTest, OneRowPerVolumeNameBookAndChapter) {
    save({{"volumeAbbr", "bom"}, {"bookTitle", "Alma"}, {"chapter", 32}, {"lastVerse", 1}});
    // Volume names are compared as given, so "bom" and "BOOK OF MORMON" make two rows for one
    // chapter.
    save({{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 32}, {"lastVerse", 2}});
    // Empty names and a negative chapter are accepted and make a third row.
    save({{"volumeAbbr", ""}, {"bookTitle", ""}, {"chapter", -1}});
    EXPECT_EQ(progress().size(), 3U);
}

TEST_F(ReadingProgressTest, ListsTheTwentyMostRecentNewestFirst) {
    for (int chapter = 1; chapter <= 25; ++chapter) {
        // Gives each save its own second, so time alone sets the order.
        clock.set(1'700'000'000 + chapter);
        save({{"volumeAbbr", "bom"}, {"bookTitle", "Alma"}, {"chapter", chapter}});
    }
    const json recent = progress();
    ASSERT_EQ(recent.size(), 20U);
    EXPECT_EQ(recent.front()["chapter"], 25);
    // Of chapters 1 to 25 the latest twenty remain, which run from 25 down to 6.
    EXPECT_EQ(recent.back()["chapter"], 6);
}

}  // namespace
}  // namespace lectaria
