/*
 * Tests reference lookup at two levels. The parser is called directly with single words such as
 * "3:16", and the resolve_reference command is given whole queries against the fixture's books.
 * The parser judges form and number range alone; whether a book or chapter exists shows only in
 * the command's answers.
 */
#include "commands/reference_resolution.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;

// An empty expected means that the parser must reject the word.
struct WordCase {
    const char* word;
    std::optional<ChapterVerse> expected;
};

TEST(ParseChapterVerse, AcceptsSignedDecimalsOnly) {
    // A word is a chapter, or a chapter and a verse around one colon, each an optional sign and
    // digits. Numbers must fit 64 signed bits: the smallest value is accepted, while
    // 9223372036854775808, one above the largest, is rejected instead of wrapping.
    const WordCase cases[] = {
        {"3:16", ChapterVerse{3, 16}},
        {"3", ChapterVerse{3, std::nullopt}},
        {"+3:-16", ChapterVerse{3, -16}},
        {"007", ChapterVerse{7, std::nullopt}},
        {"-9223372036854775808", ChapterVerse{std::numeric_limits<std::int64_t>::min(), std::nullopt}},
        {"9223372036854775808", std::nullopt},
        {"3:", std::nullopt},
        {":16", std::nullopt},
        {"3:16:2", std::nullopt},
        {"3-16", std::nullopt},
        {"iii", std::nullopt},
        {"+", std::nullopt},
        {"\u0663", std::nullopt},  // Arabic-Indic three: only ASCII digits count
    };
    for (const auto& c : cases) {
        // Adds the word to the message of a failure inside the loop, which would otherwise not
        // tell which case it was.
        SCOPED_TRACE(c.word);
        const auto parsed = parse_chapter_verse(c.word);
        // Must stop the test on a mismatch, because the lines below dereference both optionals
        // after checking one.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->chapter, c.expected->chapter);
            EXPECT_EQ(parsed->verse, c.expected->verse);
        }
    }
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct ResolveCase {
    const char* name;
    const char* query;
    json expected;
};

// Takes the verse as json so that a case can pass a number or nullptr, which stands for a query
// without a verse.
json found(const char* book, std::int64_t chapter, json verse, const char* volume) {
    return {{"found", true}, {"book_title", book}, {"chapter", chapter}, {"verse", verse}, {"volume_title", volume}};
}

const json kNotFound = {{"found", false}};

using ResolveReference = testing::LibraryTest<::testing::TestWithParam<ResolveCase>>;

TEST_P(ResolveReference, AnswersThePlaceTheQueryNames) {
    EXPECT_EQ(h.value("resolve_reference", {{"query", GetParam().query}}), GetParam().expected);
}

// Spaces, letter case, leading zeros and a plus sign don't matter: "  ALMA \t 032:+21 " gives Alma
// 32:21. A book alone means chapter 1. When a prefix fits several books the shortest title wins,
// so "Phil 1" gives Philemon and not Philippians. The chapter must exist, but the verse isn't
// checked: Alma 999 isn't found, while Alma 32:999 is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveReference,
    ::testing::Values(
        ResolveCase{"Empty", "", kNotFound}, ResolveCase{"Blank", " \t\u00a0 ", kNotFound},
        ResolveCase{"OnlyChapterVerse", "3:16", kNotFound}, ResolveCase{"OnlyNumber", "42", kNotFound},
        ResolveCase{"BookChapterVerse", "Alma 32:21", found("Alma", 32, 21, "Book of Mormon")},
        ResolveCase{"CaseFoldedBook", "alma 32", found("Alma", 32, nullptr, "Book of Mormon")},
        ResolveCase{"SpacingCollapsed", "  ALMA \t 032:+21 ", found("Alma", 32, 21, "Book of Mormon")},
        ResolveCase{"AliasAmpersand", "D&C 76:22", found("Doctrine and Covenants", 76, 22, "Doctrine and Covenants")},
        ResolveCase{"AliasDc", "dc 76:22", found("Doctrine and Covenants", 76, 22, "Doctrine and Covenants")},
        ResolveCase{"AliasWords", "D   and C 76:22", found("Doctrine and Covenants", 76, 22, "Doctrine and Covenants")},
        ResolveCase{"AliasAloneIsChapterOne", "D&C",
                    found("Doctrine and Covenants", 1, nullptr, "Doctrine and Covenants")},
        ResolveCase{"NumberedBookAlone", "1 Nephi", found("1 Nephi", 1, nullptr, "Book of Mormon")},
        ResolveCase{"NumberedBookPrefix", "1 Ne 3:7", found("1 Nephi", 3, 7, "Book of Mormon")},
        ResolveCase{"ShortestPrefixWins", "Phil 1", found("Philemon", 1, nullptr, "New Testament")},
        ResolveCase{"PrefixAlone", "Gen", found("Genesis", 1, nullptr, "Old Testament")},
        ResolveCase{"MissingChapter", "Alma 999", kNotFound},
        ResolveCase{"VerseNotChecked", "Alma 32:999", found("Alma", 32, 999, "Book of Mormon")},
        ResolveCase{"SpaceAfterColon", "Alma 32: 21", kNotFound},
        ResolveCase{"NoSpaceBeforeChapter", "Alma32:21", kNotFound},
        ResolveCase{"ChapterOverflow", "Alma 99999999999999999999", kNotFound},
        ResolveCase{"UnknownBook", "Hezekiah 1", kNotFound}, ResolveCase{"AliasToAbsentBook", "JST 1", kNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectaria
