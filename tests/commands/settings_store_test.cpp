/*
 * Drives set_setting and get_setting and checks the answer to a write as well as what a later read
 * gives. One parameterized body serves the tables of accepted and rejected values: a row with an
 * empty error text takes the storing branch, the others the refusing one. Two further tests cover
 * keys that were never set and text holding NUL and multi-byte characters, which is compared in
 * the answer, in the read-back, after a JSON round trip and by its length in the database.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::repeat_text;
using testing::StudyLibrary;

struct SettingCase {
    std::string key;
    // Limits count bytes, so 2048 copies of a two-byte letter fill the 4096 allowed for language,
    // and one more "e" makes 4097 and is refused.
    std::string value;
    std::string error;  // empty when the value is stored
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingCase. Cutting at 40 bytes keeps the 262145-byte case from flooding the test output.
void PrintTo(const SettingCase& c, std::ostream* out) {
    *out << c.key << "=\"" << (c.value.size() > 40 ? c.value.substr(0, 40) + "..." : c.value) << "\"";
}

// A value every key accepts, stored before each case so a rejected value can
// be seen to leave it in place.
const std::map<std::string, std::string> kEarlierValues = {
    {"theme", "dark"},  {"fontSize", "16"},   {"language", "en"},
    {"ttsRate", "175"}, {"ttsVoice", "Alex"}, {"journeyData", "{}"},
};

class SetSettingTest : public ::testing::TestWithParam<SettingCase> {
protected:
    // GoogleTest constructs the fixture anew for each parameter, so a case starts with its own
    // StudyLibrary object.
    StudyLibrary library;
};

TEST_P(SetSettingTest, StoresValidValuesAndRejectsTheRest) {
    const auto& c = GetParam();
    const auto& commands = library.commands();
    const json key_only = {{"key", c.key}};
    // Misspelt keys such as "fontsize" or "theme " are not in the map. No earlier value can be
    // stored for them, and the refusing branch below uses the same lookup to tell the two kinds of
    // rejection apart.
    const auto earlier = kEarlierValues.find(c.key);
    if (earlier != kEarlierValues.end()) {
        commands.value("set_setting", {{"key", c.key}, {"value", earlier->second}});
    }

    // The result holds either an answer or an error, so both branches can inspect it without the
    // test stopping here.
    auto answer = commands.call("set_setting", {{"key", c.key}, {"value", c.value}});

    if (c.error.empty()) {
        ASSERT_TRUE(answer) << answer.error().text;
        // The value comes back as it was sent, not normalized: "+0175" is answered as "+0175", not
        // "175".
        EXPECT_EQ(answer->json(), (json{{"key", c.key}, {"value", c.value}}));
        // Comparing inside EXPECT_TRUE reports just the expression on failure, where EXPECT_EQ
        // would print both values in full.
        EXPECT_TRUE(commands.value("get_setting", key_only) == c.value);
    } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text, c.error);
        // With a known key the refused write must change nothing: after fontSize "9" is rejected,
        // the read still gives "16".
        if (earlier != kEarlierValues.end()) {
            EXPECT_EQ(commands.value("get_setting", key_only), earlier->second);
        } else {
            // An unknown key is refused by the read with the same text as by the write.
            EXPECT_EQ(commands.error("get_setting", key_only), c.error);
        }
    }
}

SettingCase stored(std::string key, std::string value) { return {std::move(key), std::move(value), ""}; }
SettingCase rejected(std::string key, std::string value, std::string error) {
    return {std::move(key), std::move(value), std::move(error)};
}
// Keys match exactly: a different letter case, a trailing space or an empty key is refused, and
// the error repeats the key as given.
INSTANTIATE_TEST_SUITE_P(Keys, SetSettingTest,
                         ::testing::Values(stored("theme", "sepia"),
                                           rejected("fontsize", "16", "Invalid setting key: fontsize"),
                                           rejected("theme ", "dark", "Invalid setting key: theme "),
                                           rejected("", "dark", "Invalid setting key: ")));

// Sizes are UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SetSettingTest,
    ::testing::Values(stored("theme", repeat_text("t", 4096)),
                      rejected("theme", repeat_text("t", 4097), "Value too large for setting 'theme'"),
                      stored("language", repeat_text("\u00e9", 2048)),
                      rejected("language", repeat_text("\u00e9", 2048) + "e", "Value too large for setting 'language'"),
                      stored("language", "Fran\u00e7ais \u65e5\u672c\u8a9e"),
                      stored("journeyData", repeat_text("j", 262144)),
                      rejected("journeyData", repeat_text("j", 262145), "Value too large for setting 'journeyData'"),
                      rejected("ttsVoice", repeat_text("v", 5000), "Value too large for setting 'ttsVoice'")));

// Answered when the text is not a whole number that fits a signed 32-bit integer. 2147483648 gets
// this text, while 2147483647 parses and fails on the range instead.
const char* const kBadRate = "Invalid TTS rate";
// Both ends are allowed: 50 and 500 are stored, 49 and 501 are refused.
const char* const kRateRange = "TTS rate must be between 50 and 500";

// One leading sign and any leading zeros are accepted, so 21 characters ending in 175 still pass.
// Spaces, a decimal point and digits outside ASCII are not.
INSTANTIATE_TEST_SUITE_P(
    TtsRate, SetSettingTest,
    ::testing::Values(stored("ttsRate", "50"), stored("ttsRate", "500"), stored("ttsRate", "+0175"),
                      stored("ttsRate", "000000000000000000175"), rejected("ttsRate", "49", kRateRange),
                      rejected("ttsRate", "501", kRateRange), rejected("ttsRate", "-60", kRateRange),
                      rejected("ttsRate", "2147483647", kRateRange), rejected("ttsRate", "-2147483648", kRateRange),
                      rejected("ttsRate", "2147483648", kBadRate), rejected("ttsRate", "-2147483649", kBadRate),
                      rejected("ttsRate", "99999999999", kBadRate), rejected("ttsRate", "abc", kBadRate),
                      rejected("ttsRate", "", kBadRate), rejected("ttsRate", "+", kBadRate),
                      rejected("ttsRate", "+-175", kBadRate), rejected("ttsRate", " 175", kBadRate),
                      rejected("ttsRate", "175 ", kBadRate), rejected("ttsRate", "175.0", kBadRate),
                      rejected("ttsRate", "\u0661\u0667\u0665", kBadRate)));

INSTANTIATE_TEST_SUITE_P(FontSize, SetSettingTest,
                         ::testing::Values(stored("fontSize", "10"), stored("fontSize", "48"),
                                           rejected("fontSize", "9", "Font size must be between 10 and 48"),
                                           rejected("fontSize", "49", "Font size must be between 10 and 48"),
                                           rejected("fontSize", "12px", "Invalid font size"),
                                           rejected("fontSize", "", "Invalid font size")));

const char* const kBadVoice = "Invalid voice name";

// A name may take 100 bytes: 50 two-byte letters fit, 51 make 102 and fail. The 5000-byte name in
// the size table gets the "too large" text, so that check comes before this one. The explicit
// length 3 keeps the "b" behind the NUL, which would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    TtsVoice, SetSettingTest,
    ::testing::Values(stored("ttsVoice", "en_US-lessac-high"), stored("ttsVoice", "Samantha (Enhanced)"),
                      stored("ttsVoice", "Zo\u00eb 2.0"), stored("ttsVoice", ""),
                      stored("ttsVoice", repeat_text("a", 100)), stored("ttsVoice", repeat_text("\u0416", 50)),
                      rejected("ttsVoice", repeat_text("a", 101), kBadVoice),
                      rejected("ttsVoice", repeat_text("\u0416", 51), kBadVoice),
                      rejected("ttsVoice", "a/b", kBadVoice), rejected("ttsVoice", "a\u00a0b", kBadVoice),
                      rejected("ttsVoice", "a\tb", kBadVoice),
                      rejected("ttsVoice", std::string("a\0b", 3), kBadVoice)));

// A known key without a value is a null answer, not an error; an unknown key is an error even for
// reading.
TEST(GetSettingTest, AnswersNullForAnUnsetKeyAndRejectsUnknownKeys) {
    StudyLibrary library;
    EXPECT_EQ(library.commands().value("get_setting", {{"key", "theme"}}), json(nullptr));
    EXPECT_EQ(library.commands().error("get_setting", {{"key", "fontsize"}}), "Invalid setting key: fontsize");
}

// The parameter is the key. The keys used take free text; ttsVoice would refuse the NUL, and
// ttsRate and fontSize need numbers.
class SettingRoundTripTest : public ::testing::TestWithParam<std::string> {};

// Texts reach the database with their byte length and come back as stored.
TEST_P(SettingRoundTripTest, KeepsNulAndUnicodeBytes) {
    StudyLibrary library;
    constexpr char kBytes[] = "dark\0mode \u2727 \U0001F600 \u00e9\0";
    // Subtracting 1 drops the terminator the compiler adds but keeps the NUL written at the end of
    // the literal, which gives 22 bytes.
    const std::string value(kBytes, sizeof kBytes - 1);
    const json answer = library.commands().value("set_setting", {{"key", GetParam()}, {"value", value}});
    const json stored = library.commands().value("get_setting", {{"key", GetParam()}});
    EXPECT_EQ(answer["value"].get<std::string>(), value);
    // Stops here on a null answer, because get<std::string> throws on anything that is not a
    // string.
    ASSERT_TRUE(stored.is_string());
    EXPECT_EQ(stored.get<std::string>(), value);
    EXPECT_EQ(json::parse(stored.dump()).get<std::string>(), value);
    // SQLite's length() on text stops at the first NUL and would give 4 here. The cast to BLOB
    // makes it count all 22 bytes.
    EXPECT_EQ(library.count("SELECT length(CAST(value AS BLOB)) AS n FROM settings"),
              static_cast<std::int64_t>(value.size()));
}

INSTANTIATE_TEST_SUITE_P(FreeTextKeys, SettingRoundTripTest, ::testing::Values("theme", "language", "journeyData"));

}  // namespace
}  // namespace lectaria
