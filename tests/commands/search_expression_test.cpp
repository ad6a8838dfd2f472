/*
 * Tests how typed search text becomes a full-text query. build_fts_query splits the text at
 * blanks, cleans each word, wraps it in double quotes and joins the words with AND;
 * clean_search_word is the cleaning of one word, tested by itself at the end. The quotes make
 * operators such as OR and NEAR plain words to search for.
 */
#include "commands/search_expression.h"

#include <gtest/gtest.h>

#include <string>

namespace lectaria {
namespace {

struct ExpressionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Builds long inputs for the length cases; zero times gives an empty string.
std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// Wraps a word the way the query does, for expected values that are computed and can't be written
// as literals.
std::string quoted(const std::string& word) {
    std::string text(1, '"');
    text.append(word).push_back('"');
    return text;
}

class BuildFtsQuery : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(BuildFtsQuery, QuotesCleanedWordsJoinedWithAnd) {
    EXPECT_EQ(build_fts_query(GetParam().input), GetParam().expected);
}

// Dropped marks don't split a word, so "3:16" becomes "316". Text without a usable word gives a
// pair of quotes, not an empty string. The cut at 500 counts code points of the raw input, blanks
// included: 498 letters and a space make 499, so "b" is the last one kept and "cd" is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFtsQuery,
    ::testing::Values(
        ExpressionCase{"Empty", "", R"("")"}, ExpressionCase{"BlanksOnly", " \t\n\u3000 ", R"("")"},
        ExpressionCase{"PunctuationOnly", ", ? \u2014 !", R"("")"},
        ExpressionCase{"Punctuation", "Faith, hope & charity!", R"("Faith" AND "hope" AND "charity")"},
        ExpressionCase{"ReferenceDigitsRunTogether", "John 3:16", R"("John" AND "316")"},
        ExpressionCase{"OperatorWordsAreWords", "love OR hate NOT NEAR",
                       R"("love" AND "OR" AND "hate" AND "NOT" AND "NEAR")"},
        ExpressionCase{"DuplicatesKept", "love  love", R"("love" AND "love")"},
        ExpressionCase{"QuotesParenthesesStar", R"("grace" (mercy)*)", R"("grace" AND "mercy")"},
        ExpressionCase{"ColumnFilters", "text:love book_title:Alma {text}:x",
                       R"("textlove" AND "booktitleAlma" AND "textx")"},
        ExpressionCase{"NearGroupAndCaret", "NEAR(faith hope, 5) ^charity +x",
                       R"("NEARfaith" AND "hope" AND "5" AND "charity" AND "x")"},
        // Marks without a letter or digit would be phrases without tokens.
        ExpressionCase{"LoneMarksDropped", "faith & works - ' && -'-", R"("faith" AND "works")"},
        ExpressionCase{"MarksInsideWordsKept", "don't self-control R&D", R"("don't" AND "self-control" AND "R&D")"},
        ExpressionCase{
            "OtherScripts",
            "caf\u00e9 \u0395\u03bb\u03c0\u03af\u03b4\u03b1 \u0432\u0435\u0440\u0430 \u096a\u0968 \u0664\u0662",
            "\"caf\u00e9\" AND \"\u0395\u03bb\u03c0\u03af\u03b4\u03b1\" AND \"\u0432\u0435\u0440\u0430\" AND "
            "\"\u096a\u0968\" AND \"\u0664\u0662\""},
        ExpressionCase{"CutAt500Letters", repeated("a", 600), quoted(repeated("a", 500))},
        ExpressionCase{"CutCountsCodePointsNotBytes", repeated("\u00e9", 600), quoted(repeated("\u00e9", 500))},
        ExpressionCase{"WordAcrossTheCutIsCut", repeated("a", 498) + " bcd",
                       quoted(repeated("a", 498)) + " AND " + quoted("b")}),
    [](const auto& info) { return std::string(info.param.name); });

// The three marks are the apostrophe, the hyphen and the ampersand. A lone "&" survives this
// function, so dropping words that have no letter or digit is left to build_fts_query.
TEST(CleanSearchWord, KeepsLettersDigitsAndThreeMarksInOrder) {
    EXPECT_EQ(clean_search_word("\"(Lord's)*\""), "Lord's");
    EXPECT_EQ(clean_search_word("a_b:c^d"), "abcd");
    EXPECT_EQ(clean_search_word("\u2014"), "");
    EXPECT_EQ(clean_search_word("&"), "&");
}

}  // namespace
}  // namespace lectaria
