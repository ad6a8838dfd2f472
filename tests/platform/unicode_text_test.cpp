/*
 * Checks the text helpers on literals whose code points take one to four bytes in UTF-8: trimming,
 * splitting, classifying, counting, and reporting or repairing malformed input.
 */
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace lectaria {
namespace {

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space("\u00a0\u2003 Alma 32\t\n"), "Alma 32");
    EXPECT_EQ(trim_white_space("\u200b x"), "\u200b x");  // zero-width space is not White_Space
    EXPECT_EQ(trim_white_space(" \u3000 "), "");
}

TEST(UnicodeText, SplitsAtAnyWhiteSpaceRun) {
    // The space and U+2028 before "charity" form one run, so no empty word appears between them,
    // nor at either end.
    const auto words = split_white_space("  faith\u00a0hope \u2028charity  ");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], "faith");
    EXPECT_EQ(words[1], "hope");
    EXPECT_EQ(words[2], "charity");
    EXPECT_TRUE(split_white_space(" \t ").empty());
}

TEST(UnicodeText, LetterOrDigitCoversAlphabeticAndNumberCategories) {
    struct Case {
        char32_t code_point;
        bool expected;
    };
    const Case cases[] = {{U'a', true},
                          {U'\u00e9', true},
                          {U'\u05d0', true},
                          {U'7', true},
                          {U'\u2167', true} /* Nl */,
                          {U'\u00bd', true} /* No */,
                          {U'\u0663', true} /* Nd */,
                          {U'&', false},
                          {U'-', false},
                          {U'\'', false},
                          {U' ', false},
                          {U'\u2019', false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_letter_or_digit(c.code_point), c.expected) << static_cast<unsigned>(c.code_point);
    }
}

TEST(UnicodeText, CountsCodePointsNotBytes) {
    EXPECT_EQ(count_code_points("abc"), 3u);
    // These three code points take 2, 3 and 4 bytes, so a byte count would give 9.
    EXPECT_EQ(count_code_points("\u00e9\u4e16\U0001F600"), 3u);
    EXPECT_EQ(first_code_points("\u00e9\u4e16\U0001F600x", 2), "\u00e9\u4e16");
}

TEST(UnicodeText, ReportsAndRepairsMalformedUtf8) {
    EXPECT_EQ(utf8_error("ok \u00e9"), "");
    EXPECT_EQ(utf8_error("ab\xff"), "invalid utf-8 sequence of 1 bytes from index 2");
    // E4 opens a three-byte sequence and the text ends after two, hence "incomplete". FF can start
    // no sequence, so the case above is "invalid". Both give the index of the first bad byte, here
    // 2.
    EXPECT_EQ(utf8_error("ab\xe4\xb8"), "incomplete utf-8 byte sequence from index 2");
    EXPECT_EQ(decode_lossy("a\xffz"), "a\uFFFDz");
}

}  // namespace
}  // namespace lectaria
