#include "tts/chunking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lectaria {
namespace {

TEST(TtsChunking, CutsAtSentenceMarksOnceAPieceHoldsElevenBytes) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        // 3-, 4- and 3-byte sentences: the first two marks come before 11 bytes.
        {"Abc. Defg. Hij.", {"Abc. Defg. Hij."}},
        {"This sentence is 20. Word", {"This sentence is 20.", "Word"}},
        {"   \t\n  ", {}},
        {"", {}},
        {"  Hallelujah!  ", {"Hallelujah!"}},
        // The first mark after 10 bytes is the "?".
        {"Word... Why?", {"Word... Why?"}},
        {"Wait; there is more! Is it so? Yes.", {"Wait; there is more!", "Is it so? Yes."}},
        // Commas, colons and line breaks never cut.
        {"First line,\nsecond: part", {"First line,\nsecond: part"}},
        // Ten characters, one of them two bytes: eleven bytes end the piece.
        {"Caf\u00e9 ok g. Next", {"Caf\u00e9 ok g.", "Next"}},
        {"Ten bytes. Next", {"Ten bytes. Next"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_into_chunks(c.text), c.pieces) << c.text;
    }
}

TEST(TtsChunking, VoiceChecks) {
    const struct {
        std::string voice;
        bool server_voice;
        bool say_voice;
    } cases[] = {
        {DEFAULT_VOICE, true, false},
        {"Samantha", true, true},
        {"", false, false},
        {std::string(64, 'a'), true, true},
        {std::string(65, 'a'), false, false},
        {"en US", false, false},
        {"voice(1)", false, false},
        {"Zo\u00eb", true, true},
        {"voice_2", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_tts_voice(c.voice), c.server_voice) << c.voice;
        EXPECT_EQ(is_say_voice_name(c.voice), c.say_voice) << c.voice;
    }
    EXPECT_EQ(chosen_voice(std::nullopt), DEFAULT_VOICE);
    EXPECT_EQ(chosen_voice(std::string("bad voice")), DEFAULT_VOICE);
    EXPECT_EQ(chosen_voice(std::string("Alex")), "Alex");
}

}  // namespace
}  // namespace lectaria
