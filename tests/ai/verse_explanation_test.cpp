/*
 * Sends single verses through ai_explain to a fake engine and checks the prompt, the answer and
 * the failures. The prompt consists of the fixed head, the verse with its reference, the
 * neighbouring verses of its chapter and related passages found by searching for words of the
 * verse; either of the last two sections is left out, heading included, when it has no lines. The
 * verse is read before the engine is asked, so a verse that can't be read ends the command without
 * a request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_library.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::FakeEngine;

const std::string kExplanationHead =
    "Provide a brief, reverent explanation of this scripture verse. Include historical context, how it applies to "
    "daily life, and connections to related passages in other scripture volumes.\n\n";

const json kExplanationAnswers = {{"/api/generate", {{{"body", R"({"response":"A hopeful word."})"}}}}};

class ExplanationTest : public testing::LibraryTest<testing::EngineTest<>> {
protected:
    ExplanationTest() { testing::add_faith_and_hope_verses(h); }
};

TEST_F(ExplanationTest, TheHeadIs186Bytes) { EXPECT_EQ(kExplanationHead.size(), 186u); }

TEST_F(ExplanationTest, PromptsByVerse) {
    struct Case {
        const char* name;
        std::int64_t verse_id;
        std::string prompt;
    };
    // The window reaches two verses to either side: id 1000 is Alma 40:1, so just v2 and v3 are
    // listed. The expected text is compared as the beginning of the prompt, which lets the first
    // case stop at the heading of the related passages.
    const std::vector<Case> cases = {
        {"first verse of a chapter: the window starts below 1; related passages in rank order", 1000,
         kExplanationHead + "Alma 40:1: \"Faith and hope are kindled, line 1.\"\n\nSurrounding verses:\nv2: " +
             testing::alma_40_verse_text(2) + "\nv3: " + testing::alma_40_verse_text(3) +
             "\n\nRelated passages from other scriptures:\n"},
        {"a one-verse chapter whose words match nothing else", 8,
         kExplanationHead + "Philemon 1:1: \"Paul, a prisoner of Jesus Christ, unto Philemon our dearly beloved.\""
                            "\n\nExplanation:"},
        {"no reference; the neighbour is listed; nothing else matches", 6,
         kExplanationHead +
             ": \"For God sent not his Son into the world to condemn the world.\"\n\nSurrounding verses:\n"
             "v16: For God so loved the world, that he gave his only begotten Son.\n\nExplanation:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine(kExplanationAnswers);
        h.value("ai_explain", {{"verseId", c.verse_id}});
        const auto bodies = engine.bodies("/api/generate");
        ASSERT_EQ(bodies.size(), 1u);
        const std::string prompt = bodies[0]["prompt"];
        EXPECT_EQ(prompt.substr(0, c.prompt.size()), c.prompt);
        // 14 is the length of the closing text: two newlines and the twelve characters of the
        // label.
        EXPECT_EQ(prompt.substr(prompt.size() - 14), "\n\nExplanation:");
        EXPECT_EQ(bodies[0]["options"], json({{"num_predict", 512}, {"temperature", 0.3}}));
        EXPECT_EQ(bodies[0]["model"], "mistral:7b");
        EXPECT_EQ(bodies[0]["stream"], false);
    }
}

// "Faith" (5 bytes) and "kindled," (8 bytes) are the keywords; the comma is
// dropped from the search; five other verses of Alma 40 come back.
TEST_F(ExplanationTest, RelatedPassagesAreFiveMatchesOtherThanTheVerse) {
    FakeEngine engine(kExplanationAnswers);
    h.value("ai_explain", {{"verseId", 1009}});
    const std::string prompt = engine.bodies("/api/generate").at(0)["prompt"];
    // Id 1000 is verse 1, so id 1009 is Alma 40:10. Verses 8, 9, 11 and 12 surround it, and the
    // verse itself is not repeated among them.
    const std::string surrounding =
        "\n\nSurrounding verses:\nv8: " + testing::alma_40_verse_text(8) + "\nv9: " + testing::alma_40_verse_text(9) +
        "\nv11: " + testing::alma_40_verse_text(11) + "\nv12: " + testing::alma_40_verse_text(12) +
        "\n\nRelated passages from other scriptures:\n";
    const auto related_at = prompt.find(surrounding);
    ASSERT_NE(related_at, std::string::npos) << prompt;
    std::string related = prompt.substr(related_at + surrounding.size());
    // Cuts off the closing label, so that the last passage ends where the string ends.
    related.resize(related.size() - std::string("\n\nExplanation:").size());
    std::vector<std::string> lines;
    // At the last line find returns npos and min puts the end of the string in its place; start
    // then moves one past the end and the loop stops. An empty section would still give one empty
    // line, not zero.
    for (std::size_t start = 0; start <= related.size();) {
        const auto end = std::min(related.find('\n', start), related.size());
        lines.push_back(related.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << related;
    for (const auto& line : lines) {
        EXPECT_EQ(line.rfind("Alma 40:", 0), 0u) << line;
        // The colon after 10 completes the reference, so this matches the explained verse and no
        // other.
        EXPECT_EQ(line.find("Alma 40:10:"), std::string::npos) << line;
    }
}

TEST_F(ExplanationTest, Answer) {
    FakeEngine engine(kExplanationAnswers);
    // A null reference becomes an empty string in this answer, while get_verse passes the null on.
    EXPECT_EQ(h.value("ai_explain", {{"verseId", 6}}), json({{"book_title", "John"},
                                                             {"explanation", "A hopeful word."},
                                                             {"verse_reference", ""},
                                                             {"verse_text",
                                                              "For God sent not his Son into the world "
                                                              "to condemn the world."}}));
}

// Each engine lives in its own block, so its request list holds the calls of that block alone. A
// missing response field gives an empty explanation, not an error. The closed port comes last,
// after the blocks that need a working engine.
TEST_F(ExplanationTest, Failures) {
    {
        testing::exec_on(h, "UPDATE verses SET text = NULL WHERE id = 7");
        FakeEngine engine(kExplanationAnswers);
        EXPECT_EQ(h.error("ai_explain", {{"verseId", 7}}), "Invalid column type Null at index: 0, name: text");
        EXPECT_TRUE(engine.requests().empty());
    }
    {
        FakeEngine engine(kExplanationAnswers);
        EXPECT_EQ(h.error("ai_explain", {{"verseId", 424242}}), "Query returned no rows");
        EXPECT_TRUE(engine.requests().empty());
    }
    {
        FakeEngine engine(json{{"/api/generate", {{{"body", R"({"done":true})"}}}}});
        EXPECT_EQ(h.value("ai_explain", {{"verseId", 8}})["explanation"], "");
    }
    testing::point_engine_at(testing::closed_port());
    EXPECT_EQ(h.error("ai_explain", {{"verseId", 8}}), "Ollama request failed. Is the AI engine running?");
}

}  // namespace
}  // namespace lectaria
