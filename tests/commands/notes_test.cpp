/*
 * Covers the life of a note through the commands: adding, listing by chapter or in full, updating
 * and deleting. NoteLengthTest runs the two commands that take a text against the same length
 * limits, and NotesTest checks order, times, missing ids and exact bytes under a fixed clock. The
 * tests count on ids starting at 1 in a new library, so the order of the add calls decides which
 * id a later step means.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/fixed_clock.h"
#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::repeat_text;
using testing::StudyLibrary;

// The text is unit repeated times over; stored tells whether the command should accept it.
struct LengthCase {
    const char* unit;  // one code point of 1 to 4 UTF-8 bytes, or ""
    std::size_t times;
    bool stored;
};

// Prints the unit and its count, so a failure doesn't show a text of 50,000 characters.
void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.times << " x \"" << c.unit << "\"" << (c.stored ? " stored" : " rejected");
}

// Both commands that take a note text; the length is counted in code points.
class NoteLengthTest : public ::testing::TestWithParam<std::tuple<std::string, LengthCase>> {
protected:
    StudyLibrary library;
};

TEST_P(NoteLengthTest, AllowsFiftyThousandCodePoints) {
    const auto& [command, c] = GetParam();
    const std::string text = repeat_text(c.unit, c.times);
    const auto& commands = library.commands();
    const bool updating = command == "update_note";
    if (updating) {
        // An update needs a note to work on. This one gets id 1, which the call below uses, and
        // its text shows later whether a rejected update changed anything.
        commands.value("add_note", {{"verseId", 1}, {"text", "earlier"}});
    }

    // Uses call rather than value, since a rejection is an expected answer here and its error text
    // is checked below.
    auto answer =
        commands.call(command, updating ? json{{"id", 1}, {"text", text}} : json{{"verseId", 1}, {"text", text}});

    // Read before the branches, so both outcomes are checked against what was stored and not just
    // against the answer.
    const json notes = commands.value("get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    if (c.stored) {
        ASSERT_TRUE(answer) << answer.error().text;
        ASSERT_EQ(notes.size(), 1U);
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both long texts when they
        // differ.
        EXPECT_TRUE(notes[0]["text"] == text);
    } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, "Note text too long (max 50,000 characters)");
        // A rejected add leaves no note; a rejected update leaves the earlier one, with its old
        // text.
        EXPECT_EQ(notes.size(), updating ? 1U : 0U);
        if (updating) {
            EXPECT_EQ(notes[0]["text"], "earlier");
        }
    }
}

// Combine runs both commands with each of the eight lengths, 16 tests in all. The wider characters
// tell code points from bytes: 50,000 of the four-byte emoji are 200,000 bytes and still fit,
// while one more is rejected. An empty text is accepted.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NoteLengthTest,
    ::testing::Combine(::testing::Values("add_note", "update_note"),
                       ::testing::Values(LengthCase{"", 0, true}, LengthCase{"a", 50'000, true},
                                         LengthCase{"a", 50'001, false}, LengthCase{"\u00e9", 50'000, true},
                                         LengthCase{"\u00e9", 50'001, false}, LengthCase{"\u20ac", 20'000, true},
                                         LengthCase{"\U0001F600", 50'000, true},
                                         LengthCase{"\U0001F600", 50'001, false})));

class NotesTest : public ::testing::Test {
protected:
    // Returns the command's answer, so a test can check it or just use the call to store a note.
    json add(std::int64_t verse, const std::string& text) const {
        return library.commands().value("add_note", {{"verseId", verse}, {"text", text}});
    }
    // Reduces rows to their verse ids in list order, so an order can be checked in one comparison.
    json verse_ids(const json& rows) const {
        json ids = json::array();
        for (const auto& row : rows) {
            ids.push_back(row["verse_id"]);
        }
        return ids;
    }

    testing::FixedSqliteClock clock{1'700'000'000};
    StudyLibrary library;
};

TEST_F(NotesTest, ChapterListFollowsVerseOrderAcrossVolumes) {
    // The parentheses around the json value keep the commas inside its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(add(3, "first on three"), (json{{"id", 1}, {"verse_id", 3}, {"text", "first on three"}}));
    add(1, "on one");
    add(3, "second on three");
    add(7, "other volume");
    add(6, "next chapter");
    add(999, "no such verse");

    const json notes = library.commands().value("get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}});
    // Verse order comes first, then the order of adding for the two notes on verse 3. Verse 7 is
    // listed because its volume also has an Alma 32; verse 6 is in the next chapter and is left
    // out.
    EXPECT_EQ(verse_ids(notes), (json{1, 3, 3, 7}));
    EXPECT_EQ(notes[0], (json{{"id", 2},
                              {"verse_id", 1},
                              {"text", "on one"},
                              {"created_at", 1'700'000'000},
                              {"updated_at", 1'700'000'000}}));
    // Six notes were added and five come back, which fits a list that leaves out the note on verse
    // 999.
    EXPECT_EQ(library.commands().value("get_all_notes").size(), 5U);
}

TEST_F(NotesTest, UpdateRenewsTheTimeAndMovesTheNoteFirst) {
    add(1, "older");
    clock.set(1'700'000'100);
    add(7, "newer");
    clock.set(1'700'000'500);
    // The update happens 500 seconds after the start and the other note was made at 100, so note 1
    // moves ahead of note 2. Its created_at stays at the start time.
    EXPECT_EQ(library.commands().value("update_note", {{"id", 1}, {"text", "changed"}}),
              (json{{"id", 1}, {"text", "changed"}}));

    const json all = library.commands().value("get_all_notes");
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], (json{{"id", 1},
                            {"verse_id", 1},
                            {"text", "changed"},
                            {"created_at", 1'700'000'000},
                            {"updated_at", 1'700'000'500},
                            {"verse_text", "Verse text number 1 of the fixture."},
                            {"reference", "Alma 32:1"},
                            {"book_title", "Alma"},
                            {"volume_title", "Book of Mormon"},
                            {"chapter_number", 32},
                            {"verse_number", 1}}));
    EXPECT_EQ(all[1]["id"], 2);
    // Verse 7 has no reference, and its note is still listed with null in that place.
    EXPECT_EQ(all[1]["reference"], nullptr);
}

// Neither command reports a missing id as an error: the update echoes its arguments and the delete
// answers as usual. The count of 0 shows that the update didn't insert a row.
TEST_F(NotesTest, UpdateAndDeleteOfAMissingNoteEchoTheirAnswers) {
    EXPECT_EQ(library.commands().value("update_note", {{"id", 42}, {"text", "lost"}}),
              (json{{"id", 42}, {"text", "lost"}}));
    EXPECT_EQ(library.commands().value("delete_note", {{"id", 42}}), (json{{"deleted", true}}));
    EXPECT_EQ(library.count("SELECT COUNT(*) FROM notes"), 0);
}

TEST_F(NotesTest, DeleteRemovesTheNote) {
    add(1, "gone soon");
    EXPECT_EQ(library.commands().value("delete_note", {{"id", 1}}), (json{{"deleted", true}}));
    EXPECT_EQ(library.commands().value("get_all_notes"), json::array());
}

// Texts reach the database with their byte length and come back as stored,
// through every answer that carries them.
TEST_F(NotesTest, NulAndUnicodeSurviveEveryAnswer) {
    // The NUL written at the end of kAdded is part of the text; the compiler adds its own
    // terminator after it.
    constexpr char kAdded[] = "line\0two \u2727 \U0001F600 caf\u00e9\0";
    constexpr char kChanged[] = "\0\u05e9\u05dc\u05d5\u05dd\r\n\0end";
    // The length is passed because the constructor without one stops at the first NUL, which would
    // leave "line" here and an empty string for kChanged. Subtracting 1 drops just the terminator.
    const std::string added(kAdded, sizeof kAdded - 1);
    const std::string changed(kChanged, sizeof kChanged - 1);
    const auto& commands = library.commands();

    EXPECT_EQ(add(1, added)["text"].get<std::string>(), added);
    EXPECT_EQ(
        commands.value("get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}})[0]["text"].get<std::string>(),
        added);
    EXPECT_EQ(commands.value("update_note", {{"id", 1}, {"text", changed}})["text"].get<std::string>(), changed);
    const json all = commands.value("get_all_notes");
    EXPECT_EQ(all[0]["text"].get<std::string>(), changed);
    // Writing the answer as JSON text and parsing it again must give the same value, NUL
    // characters included.
    EXPECT_EQ(json::parse(all.dump()), all);
    // SQLite's length() of a text stops at the first NUL, which for this text would give 0. The
    // cast to BLOB makes it count the stored bytes.
    EXPECT_EQ(library.count("SELECT length(CAST(text AS BLOB)) AS n FROM notes"),
              static_cast<std::int64_t>(changed.size()));
}

}  // namespace
}  // namespace lectaria
