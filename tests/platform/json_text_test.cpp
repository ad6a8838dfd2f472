#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace lectaria
