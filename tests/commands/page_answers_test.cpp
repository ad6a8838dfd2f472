/*
 * Replays a fixed set of commands and compares each answer's text with the recorded line of the
 * same label. The time zone and clock are pinned first, then study data is stored, since the study
 * answers read it back. The table cases run in the morning, and the verse of the day is asked once
 * before and once after the clock moves past noon. A write run takes the same path up to the
 * comparison, so the file gets exactly what a normal run would compare.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dispatch/request_codec.h"
#include "support/command_harness.h"
#include "support/content_fixture.h"
#include "support/fixed_clock.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::CommandHarness;
using testing::TempFolder;

// Every answer below, byte for byte as the page receives it ({"ok": ...} or
// {"error": ...}), on a copy of the shipped database, is kept in
// page_answers.golden: one line per case, its label, a tab and the answer. The
// file was written by the program as it was before answers were written
// straight from their rows, so any change to what the page receives shows here.
// LECTARIA_WRITE_PAGE_ANSWERS=1 writes the file anew instead of comparing.
struct AnswerCase {
    // The label is the key in the golden file, so it must be unique and hold no tab or line break.
    const char* label;
    const char* command;
    json arguments;
};

// 2026-03-01 09:00 and 15:00 UTC: the verse of the day changes at noon.
constexpr std::int64_t kMorning = 1772355600;
// Adds six hours, 21,600 seconds, which moves 09:00 to 15:00 and so past the change at noon.
constexpr std::int64_t kAfternoon = kMorning + 6 * 3600;

const std::vector<AnswerCase>& content_cases() {
    // Built on the first call and kept, so the pointers taken by the test stay valid. Answers are
    // looked up by label, so cases can be reordered freely, but adding or removing one needs a
    // newly written golden file because the sizes are compared.
    static const std::vector<AnswerCase> cases = {
        {"volumes", "get_volumes", json::object()},
        {"books ot", "get_books", {{"volume", "ot"}}},
        {"books nt", "get_books", {{"volume", "nt"}}},
        {"books bom", "get_books", {{"volume", "bom"}}},
        {"books dc", "get_books", {{"volume", "dc"}}},
        {"books pgp", "get_books", {{"volume", "pgp"}}},
        {"books in capitals", "get_books", {{"volume", "BOM"}}},
        {"chapter Psalms 119", "get_chapter", {{"book", "Psalms"}, {"chapter", 119}}},
        {"chapter Genesis 1", "get_chapter", {{"book", "Genesis"}, {"chapter", 1}}},
        {"chapter 1 Nephi 3", "get_chapter", {{"book", "1 Nephi"}, {"chapter", 3}}},
        {"chapter D&C 76", "get_chapter", {{"book", "Doctrine and Covenants"}, {"chapter", 76}}},
        {"chapter Articles of Faith 1", "get_chapter", {{"book", "Articles of Faith"}, {"chapter", 1}}},
        {"chapter 0", "get_chapter", {{"book", "Psalms"}, {"chapter", 0}}},
        {"chapter of a title in lower case", "get_chapter", {{"book", "psalms"}, {"chapter", 23}}},
        {"verse Alma 32:21", "get_verse", {{"book", "Alma"}, {"chapter", 32}, {"verse", 21}}},
        {"verse John 3:16", "get_verse", {{"book", "John"}, {"chapter", 3}, {"verse", 16}}},
        {"verse missing", "get_verse", {{"book", "John"}, {"chapter", 3}, {"verse", 99}}},
        {"volume stats", "get_volume_stats", json::object()},
        {"search rare word", "search_lectaria", {{"q", "gadianton"}}},
        {"search common word", "search_lectaria", {{"q", "lord"}}},
        {"search three words", "search_lectaria", {{"q", "faith hope charity"}}},
        {"search one volume, paged",
         "search_lectaria",
         {{"q", "faith"}, {"volume", "bom"}, {"limit", 5}, {"offset", 10}}},
        {"search with an ampersand", "search_lectaria", {{"q", "faith & works"}}},
        {"search with quotes and a star", "search_lectaria", {{"q", "\"holy ghost\" bapti*"}}},
        {"search nothing", "search_lectaria", {{"q", ""}}},
        {"search no match", "search_lectaria", {{"q", "zzzzqqq"}}},
        {"reference", "resolve_reference", {{"query", "Alma 32:21"}}},
        {"wrong argument type", "get_chapter", {{"book", "Psalms"}, {"chapter", "119"}}},
    };
    return cases;
}

// Study answers carry the clock's times.
const std::vector<AnswerCase>& study_cases() {
    // These lists have something to show only after add_escaped_study_data has run on the same
    // harness.
    static const std::vector<AnswerCase> cases = {
        {"highlights for Alma 32", "get_highlights_for_chapter", {{"book", "Alma"}, {"chapter", 32}}},
        {"notes for Alma 32", "get_notes_for_chapter", {{"book", "Alma"}, {"chapter", 32}}},
        {"all highlights", "get_all_highlights", json::object()},
        {"all notes", "get_all_notes", json::object()},
        {"reading progress", "get_reading_progress", json::object()},
        {"setting", "get_setting", {{"key", "fontSize"}}},
    };
    return cases;
}

// The macro has to be defined by the build as a string with the path of the golden file.
std::string golden_path() { return LECTARIA_PAGE_ANSWERS_GOLDEN; }

// Splits each line at its first tab. A file that can't be opened gives an empty map, which the
// size check in the test then reports with the path. A repeated label keeps its first answer,
// because emplace doesn't overwrite.
std::map<std::string, std::string> read_golden() {
    std::map<std::string, std::string> answers;
    std::ifstream file(golden_path());
    std::string line;
    while (std::getline(file, line)) {
        const auto tab = line.find('\t');
        answers.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return answers;
}

// Passes the result of call on whole, so an error becomes an envelope to compare just as a value
// does. The label isn't used.
std::string answer_text(const CommandHarness& h, const AnswerCase& c) {
    return answer_envelope(c.command, h.call(c.command, c.arguments));
}

// On Alma 32:21 and 22, with texts that need escaping; stored through the commands.
void add_escaped_study_data(const CommandHarness& h) {
    // Looks the id up instead of fixing a number. The steps below take verse + 1 as verse 22,
    // which relies on the two verses having consecutive ids.
    const auto verse =
        h.value("get_verse", {{"book", "Alma"}, {"chapter", 32}, {"verse", 21}})["id"].get<std::int64_t>();
    h.value("add_highlight", {{"verseId", verse}, {"color", "gold"}});
    // Sets the offsets and the highlighted text that the first highlight omits, so the answers
    // show both forms.
    h.value("add_highlight", {{"verseId", verse + 1},
                              {"color", "sky"},
                              {"startOffset", 4},
                              {"endOffset", 11},
                              {"highlightedText", "faith \"is\""}});
    // Quotes, a backslash, a line break, a tab and a control character must be escaped in JSON.
    // The space after \x01 ends the escape, which would otherwise take in any hex digits that
    // follow.
    h.value("add_note", {{"verseId", verse},
                         {"text", std::string("a \"quoted\" \\ line\nand\ta tab \x01 ") + "\u2727 \U0001F54A"}});
    h.value("save_reading_progress", {{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 32}});
    h.value("set_setting", {{"key", "fontSize"}, {"value", "20"}});
}

TEST(PageAnswers, EveryAnswerIsByteForByteWhatThePageReceived) {
    testing::ScopedTimeZone zone("UTC");
    testing::FixedSqliteClock clock(kMorning);
    TempFolder folder;
    // Locals are destroyed in reverse order, so h goes before the folder that holds its database.
    CommandHarness h{testing::copy_shipped_database(folder)};
    // Must come after the clock is fixed, because the stored times appear in the study answers.
    add_escaped_study_data(h);

    std::vector<std::pair<std::string, std::string>> answers;
    // Loops over pointers, so neither list is copied.
    for (const auto* cases : {&content_cases(), &study_cases()}) {
        for (const auto& c : *cases) {
            answers.emplace_back(c.label, answer_text(h, c));
        }
    }
    // The label inside the case is empty because answer_text ignores it; the one that counts is
    // the first argument.
    answers.emplace_back("verse of the day, morning", answer_text(h, {"", "daily_verse", json::object()}));
    clock.set(kAfternoon);
    answers.emplace_back("verse of the day, afternoon", answer_text(h, {"", "daily_verse", json::object()}));

    // Just the exact value "1" starts a write run; with any other value the answers are compared.
    if (const char* write = std::getenv("LECTARIA_WRITE_PAGE_ANSWERS"); write != nullptr && std::string(write) == "1") {
        std::ofstream file(golden_path(), std::ios::binary | std::ios::trunc);
        for (const auto& [label, text] : answers) {
            file << label << '\t' << text << '\n';
        }
        // Skipping ends the test here, so a run that wrote the file isn't reported as a passed
        // comparison.
        GTEST_SKIP() << "wrote " << golden_path();
    }
    const auto golden = read_golden();
    // With equal sizes and each label found below, the file can't hold a leftover case. A label
    // used twice shows here too, since the map keeps one entry for it.
    ASSERT_EQ(golden.size(), answers.size()) << golden_path();
    for (const auto& [label, text] : answers) {
        const auto expected = golden.find(label);
        // Stops before the iterator is dereferenced, which would be undefined at end().
        ASSERT_NE(expected, golden.end()) << label;
        EXPECT_EQ(text, expected->second) << label;
    }
}

}  // namespace
}  // namespace lectaria
