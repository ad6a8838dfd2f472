/*
 * Runs the "translate_chapter" command on Alma 40, whose 25 verses are more than the 20 that one
 * call sends to the engine. A fake engine records the requests, and its canned replies decide
 * which verses come back translated. The tests then compare the command's whole answer and the
 * recorded prompts, which show what the cache had kept from earlier calls. Repeated calls within a
 * test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ai_library.h"
#include "platform/process.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::FakeEngine;

// Prompts are compared whole, so the program's wording and this copy must change together, down to
// the blank line before the first verse.
const std::string kPromptHead =
    "Translate the following scripture verses to Spanish. Preserve the verse numbers in brackets. Output ONLY the "
    "translations, one per line, keeping [N] prefix.\n\n";

// The one answer in the list serves each call to the path, however many a test makes.
const json kEcho = {{"/api/generate", {{{"echo_verses", true}}}}};

std::string upper(std::string text) {
    for (char& c : text) {
        // toupper is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Both ends are included. The line break goes before each line but the first, so the text ends
// without one, as the prompt does.
std::string batch_lines(int first, int last) {
    std::string lines;
    for (int n = first; n <= last; ++n) {
        lines += (n == first ? "" : "\n") + ("[" + std::to_string(n) + "] ") + testing::alma_40_verse_text(n);
    }
    return lines;
}

// The answer for Alma 40 whose verses up to `translated` come back translated (upper-cased by the fake).
json alma_40_answer(bool from_cache, int translated) {
    json entries = json::array();
    for (int n = 1; n <= 25; ++n) {
        const std::string text = testing::alma_40_verse_text(n);
        // Verse n has row id 999 + n, so verse 1 is 1000. A verse not yet translated still has its
        // entry, with the English text.
        entries.push_back(
            {{"translated_text", n <= translated ? upper(text) : text}, {"verse_id", 999 + n}, {"verse_number", n}});
    }
    return {{"from_cache", from_cache}, {"translations", entries}};
}

// The constructor adds the verses before each test body runs, so Alma 40 is there for the first
// command.
class TranslationTest : public testing::LibraryTest<testing::EngineTest<>> {
protected:
    TranslationTest() { testing::add_faith_and_hope_verses(h); }

    json translate(const std::string& language = "Spanish") {
        return h.value("translate_chapter", {{"book", "Alma"}, {"chapter", 40}, {"targetLanguage", language}});
    }
};

TEST_F(TranslationTest, TwentyVersesPerCallThenTheCache) {
    FakeEngine engine(kEcho);
    // The first call translates verses 1 to 20 and stores them. The second sends only the
    // remaining five, and still says from_cache false because it needed the engine. The third
    // finds all 25 stored.
    EXPECT_EQ(translate(), alma_40_answer(false, 20));
    EXPECT_EQ(translate(), alma_40_answer(false, 25));
    EXPECT_EQ(translate(), alma_40_answer(true, 25));
    const auto bodies = engine.bodies("/api/generate");
    // Three calls but two requests: the one answered from the cache never reached the engine.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], json({{"model", "mistral:7b"},
                               {"options", {{"num_predict", 4096}, {"temperature", 0.1}}},
                               {"prompt", kPromptHead + batch_lines(1, 20)},
                               {"stream", false}}));
    EXPECT_EQ(bodies[1]["prompt"], kPromptHead + batch_lines(21, 25));
}

TEST_F(TranslationTest, AVerseTheEngineLeftOutIsAskedForAgain) {
    // Replies are used in order: the first request gets lines for verses 1 and 3 only, and later
    // ones are echoed.
    FakeEngine engine(
        json{{"/api/generate", {{{"body", json{{"response", "[1] UNO\n[3] TRES"}}.dump()}}, {{"echo_verses", true}}}}});
    const json first = translate();
    EXPECT_EQ(first["translations"][0]["translated_text"], "UNO");
    EXPECT_EQ(first["translations"][1]["translated_text"], testing::alma_40_verse_text(2));
    translate();
    const auto bodies = engine.bodies("/api/generate");
    ASSERT_EQ(bodies.size(), 2u);
    // With 1 and 3 stored, 23 verses are open. The batch is the first 20 of those: verse 2, then
    // the 19 from 4 to 22. It is filled by count and may skip numbers.
    EXPECT_EQ(bodies[1]["prompt"], kPromptHead + "[2] " + testing::alma_40_verse_text(2) + "\n" + batch_lines(4, 22));
}

TEST_F(TranslationTest, LanguagesAreCheckedBeforeAnyRequest) {
    FakeEngine engine(kEcho);
    // Names must match exactly, so lower case, the language's own spelling and a leading blank are
    // all refused. The last text has two blanks: one from the message, one from the input.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"English", "Already in English"},
        {"spanish", "Unsupported language: spanish"},
        {"Espa\xc3\xb1ol", "Unsupported language: Espa\xc3\xb1ol"},
        {"Klingon", "Unsupported language: Klingon"},
        {" Spanish", "Unsupported language:  Spanish"},
    };
    for (const auto& [language, text] : cases) {
        // The language's error comes back rather than the one for a chapter without verses, so the
        // language is checked first.
        EXPECT_EQ(h.error("translate_chapter", {{"book", "Nowhere"}, {"chapter", 1}, {"targetLanguage", language}}),
                  text);
    }
    EXPECT_TRUE(engine.requests().empty());
    // Translations are kept apart by language. If they shared one cache, two calls would fill all
    // 25 verses and the third language would already report from_cache true.
    for (const char* language : {"Spanish", "French", "Portuguese", "German", "Italian", "Chinese", "Korean",
                                 "Japanese", "Russian", "Arabic"}) {
        EXPECT_EQ(translate(language)["from_cache"], false) << language;
    }
}

TEST_F(TranslationTest, Failures) {
    {
        FakeEngine engine(kEcho);
        EXPECT_EQ(h.error("translate_chapter", {{"book", "Alma"}, {"chapter", 99}, {"targetLanguage", "German"}}),
                  "No verses found for this chapter");
        EXPECT_TRUE(engine.requests().empty());
    }
    // Three replies that parse but give no verse: text without a numbered line, a number outside
    // the batch of 1 to 20, and no "response" member. Nothing gets stored, so each round can ask
    // for German afresh.
    for (const std::string& body :
         {std::string(R"({"response":"Lo siento, no puedo."})"), std::string(R"({"response":"[30] fuera del lote"})"),
          std::string(R"({"done":1})")}) {
        SCOPED_TRACE(body);
        FakeEngine engine(json{{"/api/generate", {{{"body", body}}}}});
        EXPECT_EQ(h.error("translate_chapter", {{"book", "Alma"}, {"chapter", 40}, {"targetLanguage", "German"}}),
                  "Translation didn't return any text. Make sure the AI engine and Mistral 7B are set up.");
    }
    // The fakes above have ended with their scopes, so this address, where nothing listens, is the
    // one the last request meets.
    testing::point_engine_at(testing::closed_port());
    EXPECT_EQ(h.error("translate_chapter", {{"book", "Alma"}, {"chapter", 40}, {"targetLanguage", "German"}}),
              "Ollama request failed. Is the AI engine running?");
}

TEST_F(TranslationTest, APoisonedLockFailsBeforeAnyRequest) {
    // An exception thrown while the connection is in use still reaches the caller, but leaves the
    // lock marked as poisoned for the commands after it.
    EXPECT_THROW(h.database().with_connection([](Connection&) -> Status { throw std::runtime_error("inside"); }),
                 std::runtime_error);
    FakeEngine engine(kEcho);
    EXPECT_EQ(h.error("translate_chapter", {{"book", "Alma"}, {"chapter", 40}, {"targetLanguage", "German"}}),
              "poisoned lock: another task failed inside");
    EXPECT_TRUE(engine.requests().empty());
}

// A failed cache write costs only a later request; the answer still carries the translation.
TEST_F(TranslationTest, ACacheWriteThatFailsIsReportedAndSkipped) {
    // Row 1001 is verse 2 (999 + 2). The trigger refuses that row alone, so the other 19 of the
    // batch are stored.
    testing::exec_on(h,
                     "CREATE TRIGGER no_cache BEFORE INSERT ON translation_cache "
                     "WHEN NEW.verse_id = 1001 BEGIN SELECT RAISE(ABORT, 'cache refused'); END;");
    FakeEngine engine(kEcho);
    ::testing::internal::CaptureStderr();
    const json first = translate();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, alma_40_answer(false, 20));
    EXPECT_EQ(diagnostics, "[translate] Cache write failed for verse 1001: cache refused\n");
    translate();
    // Six verses are open on the second call: the refused verse 2 and 21 to 25, which the first
    // batch had no room for.
    EXPECT_EQ(engine.bodies("/api/generate")[1]["prompt"],
              kPromptHead + "[2] " + testing::alma_40_verse_text(2) + "\n" + batch_lines(21, 25));
}

// Another process holding the database's write lock: the cache is skipped at
// once, with one line for the whole batch, instead of each row waiting it out
// while every library command waits behind the translation.
TEST_F(TranslationTest, ADatabaseAnotherProcessWritesSkipsTheCache) {
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. The child
    // then blocks on its standard input and so holds the lock until the test closes that pipe.
    auto writer = Process::start({.argv = {"python3", "-c",
                                           "import sqlite3, sys\n"
                                           "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                           "db.execute('BEGIN IMMEDIATE')\n"
                                           "print('locked', flush=True)\n"
                                           "sys.stdin.read()\n",
                                           (folder.path() / "library.db").string()},
                                  .pipe_stdin = true});
    ASSERT_TRUE(writer) << writer.error().text;
    // This line is printed after the lock is taken. Without waiting for it, the translation could
    // write before the child has locked anything.
    ASSERT_EQ(writer->read_line(), "locked");
    FakeEngine engine(kEcho);
    ::testing::internal::CaptureStderr();
    const json first = translate();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, alma_40_answer(false, 20));
    EXPECT_EQ(diagnostics, "[translate] Cache write skipped: the database is busy: database is locked\n");
    // The end of input lets the child finish. Its open transaction ends with it, and waiting for
    // the exit makes sure the lock is gone before the next call.
    writer->close_stdin();
    EXPECT_TRUE(writer->wait().success());
    // Nothing was stored: the next call asks for the same verses again, and stores them.
    EXPECT_EQ(translate(), alma_40_answer(false, 20));
    EXPECT_EQ(engine.bodies("/api/generate")[1]["prompt"], kPromptHead + batch_lines(1, 20));
    EXPECT_EQ(translate(), alma_40_answer(false, 25));
}

}  // namespace
}  // namespace lectaria
