#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/byte_scan.h"

namespace lectaria {
namespace {

// The answer writer's own output for a string, which the rows written ahead must match.
std::string written_by_answer_writer(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, StringsAreEscapedExactlyAsTheAnswerWriterEscapesThem) {
    std::string every_ascii_byte;
    for (int byte = 0; byte < 0x80; ++byte) {
        every_ascii_byte += static_cast<char>(byte);
    }
    const std::vector<std::string> cases = {
        "",
        every_ascii_byte,
        "faith\u2014faith is not to have a perfect knowledge",
        "\"quoted\" \\ back\\slash",
        "ends with an escape\n",
        "\U0001F54A \u2727 \u00e9 \u0600",
        std::string("nul \0 inside", 12),
    };
    for (const auto& text : cases) {
        std::string written;
        append_json_string(written, text);
        EXPECT_EQ(written, written_by_answer_writer(text)) << text;
    }
}

// Texts are scanned four blocks of sixteen bytes at a time, then block by block
// with an overlapping last block: a mark at every position of texts around
// those sizes, alone and after another one, must be found.
TEST(JsonText, MarksAreFoundAtEveryPositionAcrossBlockEdges) {
    for (std::size_t size = 1; size <= 140; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char mark : {'"', '\\', '\n'}) {
                std::string text(size, 'a');
                text[at] = mark;
                if (at + 5 < size) {
                    text[at + 5] = '\t';
                }
                std::string written;
                append_json_string(written, text);
                EXPECT_EQ(written, written_by_answer_writer(text)) << size << " " << at;
                EXPECT_EQ(find_json_escape(text, at + 1), at + 5 < size ? at + 5 : size) << size << " " << at;
            }
            std::string wide(size, 'a');
            wide[at] = static_cast<char>(0xE9);
            EXPECT_FALSE(is_ascii(wide)) << size << " " << at;
            EXPECT_TRUE(is_ascii(std::string(size, 'a')));
        }
    }
}

}  // namespace
}  // namespace lectaria
