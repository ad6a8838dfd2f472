/*
 * Checks both directions of the line format used to translate verses in batches: verses go out as
 * a bracketed number and text, and the engine's answer is read back into a map from row id to
 * translation. The verse number links the two, so the parser needs the batch that was sent.
 */
#include "ai/translation_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lectaria {
namespace {

// Verses 3 to 5 of a chapter, with row ids 103 to 105.
const std::vector<BatchVerse> kBatch = {{103, 3, "Three."}, {104, 4, "Four."}, {105, 5, "Five."}};

// Newlines stand between the lines, with none after the last.
TEST(TranslationLines, OneBracketedLinePerVerse) {
    EXPECT_EQ(format_translation_lines(kBatch), "[3] Three.\n[4] Four.\n[5] Five.");
    EXPECT_EQ(format_translation_lines({{1, 21, "Only."}}), "[21] Only.");
}

TEST(TranslationLines, ReadsTheEnginesAnswer) {
    struct Case {
        const char* name;
        std::string answer;
        std::map<std::int64_t, std::string> expected;
    };
    // A line that doesn't fit is skipped and the others still count. Blanks and a plus sign are
    // accepted, so "[ +4 ]" means verse 4 and fills row 104. The twenty-digit number is too large
    // for 64 bits and is dropped like any number outside the batch.
    const std::vector<Case> cases = {
        {"plain lines", "[3] Tres.\n[4] Cuatro.\n[5] Cinco.", {{103, "Tres."}, {104, "Cuatro."}, {105, "Cinco."}}},
        {"carriage returns", "[3] Tres.\r\n[4] Cuatro.\r\n", {{103, "Tres."}, {104, "Cuatro."}}},
        {"blanks around everything", "   [ +4 ]   Cuatro.   \n", {{104, "Cuatro."}}},
        {"a bracket alone records an empty text", "[4]", {{104, ""}}},
        {"forms that are not a number in brackets", "[4a] x\n4. x\n(5) x\n[] x\n[ ] x\n[4 x\nx [4] x\n[4.0] x", {}},
        {"numbers outside the batch", "[21] Veintiuno.\n[-3] x\n[99999999999999999999] x", {}},
        {"the last line for a number wins", "[3] Uno.\n[3] Dos.", {{103, "Dos."}}},
        {"the first closing bracket ends the number", "[5] [sic] Cinco.", {{105, "[sic] Cinco."}}},
        {"no usable line", "Lo siento, no puedo.\n\n", {}},
        {"nothing at all", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_translation_lines(c.answer, kBatch), c.expected);
    }
}

// A verse number may repeat in a chapter's rows; the first in batch order takes it.
TEST(TranslationLines, TheFirstBatchVerseWithTheNumberTakesTheLine) {
    const std::vector<BatchVerse> batch = {{7, 1, "a"}, {8, 1, "b"}};
    EXPECT_EQ(parse_translation_lines("[1] uno", batch), (std::map<std::int64_t, std::string>{{7, "uno"}}));
}

}  // namespace
}  // namespace lectaria
