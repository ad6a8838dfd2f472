/*
 * Runs the ai_query command against a fake engine and checks both ends of the exchange: the prompt
 * that reaches /api/generate and the JSON that the command answers. A FakeEngine has to exist
 * before the command is called, since it supplies the canned reply and records the request.
 * context_lines then cuts the fixed head and the question off the recorded prompt, which leaves
 * the passage lines for the tests to compare. Later tests damage a row, poison the database lock
 * or hold the reply back, to show that context is optional while the engine's answer is not.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai_library.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::FakeEngine;

const std::string kQuestionHead =
    "You are a knowledgeable scripture study assistant with access to the Book of Mormon, Holy Bible (KJV), "
    "Doctrine & Covenants, Pearl of Great Price, Coptic Bible, Dead Sea Scrolls, Russian Orthodox texts, Ancient "
    "Witnesses, and Hymns.\n\nAnswer questions with reverence and accuracy. Cite specific verses when possible. "
    "Draw connections across different scripture volumes when relevant.\n\n## Relevant Scripture Passages:\n";

// Maps a path to its list of replies. The single reply listed also serves a second request, which
// AFailingStepAddsNothing relies on.
const json kQuestionAnswers = {{"/api/generate", {{{"body", R"({"response":"Faith precedes the miracle."})"}}}}};

class QuestionTest : public testing::LibraryTest<testing::EngineTest<>> {
protected:
    QuestionTest() { testing::add_faith_and_hope_verses(h); }

    // The passage lines of the one prompt the engine received.
    std::vector<std::string> context_lines(const FakeEngine& engine, const std::string& question) {
        // Exactly one request is expected per engine, so a test that asks twice can't use this
        // helper. With no request at all, at(0) throws and fails the test.
        const auto bodies = engine.bodies("/api/generate");
        EXPECT_EQ(bodies.size(), 1u);
        const std::string prompt = bodies.at(0).at("prompt");
        const std::string tail = "\n\n## Question:\n" + question + "\n\n## Answer:";
        EXPECT_EQ(prompt.substr(0, kQuestionHead.size()), kQuestionHead);
        EXPECT_EQ(prompt.substr(prompt.size() - tail.size()), tail);
        // What lies between head and tail is split at newlines. An empty middle yields no lines,
        // because getline fails at once, so a prompt without passages equals an empty vector.
        std::istringstream middle(
            prompt.substr(kQuestionHead.size(), prompt.size() - kQuestionHead.size() - tail.size()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(middle, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(QuestionTest, TheOpenChapterComesFirstAndNothingRepeats) {
    FakeEngine engine(kQuestionAnswers);
    // The request names llama3:70b, yet the answer and the engine's request body below both carry
    // mistral:7b: the model argument has no effect.
    const json answer = h.value(
        "ai_query",
        {{"prompt", "faith and hope"}, {"contextBook", "Alma"}, {"contextChapter", 40}, {"model", "llama3:70b"}});
    const auto lines = context_lines(engine, "faith and hope");
    // This must stop the test on failure, since the loop reads up to lines[19].
    ASSERT_GE(lines.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(lines[n - 1], "Alma 40:" + std::to_string(n) + ": " + testing::alma_40_verse_text(n));
    }
    EXPECT_LE(lines.size(), 40u);
    // A set drops duplicates, so equal sizes prove that no line occurs twice, even where a verse
    // of the open chapter also matches the words of the question.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_EQ(answer, json({{"context_verses_used", lines.size()},
                            {"model", "mistral:7b"},
                            {"response", "Faith precedes the miracle."}}));
    const auto body = engine.bodies("/api/generate").at(0);
    EXPECT_EQ(body["model"], "mistral:7b");
    EXPECT_EQ(body["options"], json({{"num_predict", 1024}, {"temperature", 0.3}}));
    EXPECT_EQ(body["stream"], false);
}

TEST_F(QuestionTest, TheFixedHeadIs416Bytes) { EXPECT_EQ(kQuestionHead.size(), 416u); }

TEST_F(QuestionTest, ContextByWhatThePageSends) {
    struct Case {
        const char* name;
        json arguments;
        std::vector<std::string> lines;
    };
    // A passage line is the reference, a colon and the text. John 3:17 has no reference in the
    // fixture, so its line starts with the colon. In the first case the chapter is ignored for
    // want of a book, and John 3:16 stays out because it has "the world" but not "condemn". In the
    // last case "condemn" is the eleventh word, so the search runs without it and finds nothing.
    const std::vector<Case> cases = {
        {"no book: anywhere, at most six",
         {{"prompt", "condemn the world"}, {"contextChapter", 3}},
         {": For God sent not his Son into the world to condemn the world."}},
        {"a book that does not exist",
         {{"prompt", "condemn"}, {"contextBook", "Hezekiah"}, {"contextChapter", 1}},
         {": For God sent not his Son into the world to condemn the world."}},
        {"a question that matches nothing, with a chapter",
         {{"prompt", "particle zebra"}, {"contextBook", "Alma"}, {"contextChapter", 32}},
         {"Alma 32:21: And now as I said concerning faith, faith is not to have a perfect knowledge of things.",
          "Alma 32:27: But behold, if ye will awake and arouse your faculties, to exercise a particle of faith."}},
        {"an empty question", {{"prompt", ""}}, {}},
        {"only words after the tenth are ignored", {{"prompt", "a b c d e f g h i j condemn"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine(kQuestionAnswers);
        const json answer = h.value("ai_query", c.arguments);
        // Each case needs a prompt key: operator[] on a const json is undefined for a missing key.
        EXPECT_EQ(context_lines(engine, c.arguments["prompt"]), c.lines);
        EXPECT_EQ(answer["context_verses_used"], c.lines.size());
    }
}

// No book means no open chapter, so the passages come from the search alone and its limit of six
// decides the count.
TEST_F(QuestionTest, WithoutABookAtMostSixPassages) {
    FakeEngine engine(kQuestionAnswers);
    EXPECT_EQ(h.value("ai_query", {{"prompt", "faith and hope"}})["context_verses_used"], 6);
}

// A reply without a response field gives an empty answer and still reports the passage used,
// whereas an engine that can't be reached fails the command.
TEST_F(QuestionTest, EngineOutcomes) {
    {
        FakeEngine engine(json{{"/api/generate", {{{"body", R"({"done":true})"}}}}});
        EXPECT_EQ(h.value("ai_query", {{"prompt", "condemn"}}),
                  json({{"context_verses_used", 1}, {"model", "mistral:7b"}, {"response", ""}}));
    }
    testing::point_engine_at(testing::closed_port());
    EXPECT_EQ(h.error("ai_query", {{"prompt", "condemn"}}), "Ollama request failed. Is the AI engine running?");
}

// A step that fails adds nothing; the others and the engine request still run.
TEST_F(QuestionTest, AFailingStepAddsNothing) {
    // The reference is read as text, so an integer there makes reading the row fail and the whole
    // search step gives nothing.
    testing::exec_on(h, "UPDATE verses SET reference = 5 WHERE id = 6");  // John 3:17, found by "condemn"
    FakeEngine engine(kQuestionAnswers);
    EXPECT_EQ(h.value("ai_query", {{"prompt", "condemn"}})["context_verses_used"], 0);
    // The search meets the damaged row again; the two passages are Alma 32:21 and 32:27, which
    // come from the open chapter.
    EXPECT_EQ(h.value("ai_query",
                      {{"prompt", "condemn"}, {"contextBook", "Alma"}, {"contextChapter", 32}})["context_verses_used"],
              2);
    EXPECT_EQ(engine.bodies("/api/generate").size(), 2u);
}

// Each step meets the poisoned lock and is skipped; only the engine can fail the command.
TEST_F(QuestionTest, APoisonedLockLeavesTheQuestionWithoutContext) {
    // The exception leaves the callback while the lock is held, which poisons the lock for the
    // command that follows.
    EXPECT_THROW(h.database().with_connection([](Connection&) -> Status { throw std::runtime_error("inside"); }),
                 std::runtime_error);
    FakeEngine engine(kQuestionAnswers);
    EXPECT_EQ(h.value("ai_query", {{"prompt", "faith and hope"}, {"contextBook", "Alma"}, {"contextChapter", 40}}),
              json({{"context_verses_used", 0}, {"model", "mistral:7b"}, {"response", "Faith precedes the miracle."}}));
    EXPECT_EQ(context_lines(engine, "faith and hope"), std::vector<std::string>{});
}

// The database stays free for other commands while the engine works.
TEST_F(QuestionTest, TheDatabaseLockIsFreeWhileTheEngineWorks) {
    testing::Gate gate;
    // The reply is withheld until the gate's file appears, so the question stays in flight for as
    // long as the test needs.
    FakeEngine engine(json{{"/api/generate", {{{"wait_for_file", gate.path()}, {"body", R"({"response":"ok"})"}}}}});
    auto answer = std::async(std::launch::async, [&] {
        return h.value("ai_query", {{"prompt", "faith"}, {"contextBook", "Alma"}, {"contextChapter", 40}});
    });
    // Once the request has arrived, the command is waiting for the engine and the check of the
    // lock means something.
    ASSERT_TRUE(testing::eventually([&] { return !engine.requests().empty(); }));
    auto other = std::async(std::launch::async, [&] { return h.value("get_books", {{"volume", "bom"}}); });
    // If the question still held the lock, get_books could not finish before the gate opens, and
    // the gate opens only after this check; the time limit turns that into a failure.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(other.get().empty());
    gate.open();
    EXPECT_EQ(answer.get()["response"], "ok");
}

}  // namespace
}  // namespace lectaria
