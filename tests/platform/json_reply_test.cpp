/*
 * Checks the reading of JSON replies: a scan that finds nesting deeper than 128 levels, and a
 * parse that yields either one value or a text naming the fault and its place. Both tests walk a
 * table of inputs, many of them built by nested(). The scan reports a byte offset from zero, while
 * the parse errors count lines and columns from one, so the same bracket is offset 640 in one
 * table and column 641 in the other.
 */
#include "platform/json_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lectaria {
namespace {

using nlohmann::json;

// Repeats `open` and `close` `depth` times around `core`. An empty `close` gives a text that is
// never closed.
std::string nested(std::size_t depth, const std::string& open, const std::string& core, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += core;
    for (std::size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// The result is the offset of the first bracket that opens level 129. Each `{"a":` takes 5 bytes,
// so the 129th object starts at 128 * 5 = 640. In the escaped backslash row one array and a string
// fill 5 bytes, and the 128th bracket after them is at 5 + 127 = 132. Closing brackets with
// nothing open do not lower the depth: after "]]]]" the 129th opening bracket is at 4 + 128 = 132.
TEST(JsonReply, NestingIsFoundWithoutReadingTheValue) {
    const struct {
        const char* name;
        std::string text;
        std::optional<std::size_t> found;
    } cases[] = {
        {"arrays at the limit", nested(128, "[", "", "]"), std::nullopt},
        {"arrays past it", nested(129, "[", "", "]"), 128},
        {"objects past it", nested(129, "{\"a\":", "0", "}"), 128 * 5},
        {"siblings do not add up", "[" + nested(127, "[", "", "]") + "," + nested(127, "{\"b\":", "1", "}") + "]",
         std::nullopt},
        {"brackets in strings", "[\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\\\\\", \"]]]]\"]",
         std::nullopt},
        {"an escaped quote does not end the string", "[\"\\\"[[[\"" + nested(127, "[", "", "]") + "]", std::nullopt},
        {"an escaped backslash does", "[\"\\\\\"" + nested(128, "[", "", "]") + "]", 132},
        {"an unclosed string ends the scan", "[\"" + nested(200, "[", "", ""), std::nullopt},
        {"a million levels", nested(1000000, "[", "", "]"), 128},
        {"not JSON at all", "]]]]" + nested(129, "[", "", ""), 132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_excess_nesting(c.text), c.found);
    }
}

TEST(JsonReply, ReadsOneValueOrNamesTheFault) {
    const std::string kReason = "syntax error while parsing value - ";
    const struct {
        const char* name;
        std::string text;
        std::optional<json> value;
        std::string error;
    } cases[] = {
        {"white space around", " \r\n\t{\"a\":[1,2]}\n ", json{{"a", {1, 2}}}, ""},
        {"nested to the limit", nested(128, "[", "", "]"), json::parse(nested(128, "[", "", "]")), ""},
        {"nested past it on a later line", "\n  " + nested(129, "[", "", "]"), std::nullopt,
         "parse error at line 2, column 131: " + kReason + "nested more than 128 levels deep"},
        {"objects a million deep", nested(1000000, "{\"a\":", "0", "}"), std::nullopt,
         "parse error at line 1, column 641: " + kReason + "nested more than 128 levels deep"},
        {"a byte-order mark", "\xEF\xBB\xBF{}", std::nullopt,
         "parse error at line 1, column 1: " + kReason + "byte-order mark before the value"},
        {"the reader's own reason", "{} {}", std::nullopt,
         "parse error at line 1, column 4: syntax error while parsing value - unexpected '{'; expected end of input"},
        {"a number no double holds", "{\"a\": 1e400}", std::nullopt,
         "parse error at line 1, column 11: number out of range"},
        {"nor its negative, on a later line", "[1,\n-1e400]", std::nullopt,
         "parse error at line 2, column 6: number out of range"},
        {"the largest double", "1.7976931348623157e308", json(1.7976931348623157e308), ""},
        {"an open string quotes only its start", "{\"a\":\"" + std::string(8388608, 'b'), std::nullopt,
         "parse error at line 1, column 8388615: syntax error while parsing value - invalid string: missing closing "
         "quote; last read: '\"" +
             std::string(174, 'b') + "\u2026"},
        {"nothing", "", std::nullopt,
         "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', "
         "'{', or a literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = parse_json_reply(c.text);
        if (c.value) {
            // Stops the test here on a failed read, as the next line dereferences the value.
            ASSERT_TRUE(read) << read.error().text;
            EXPECT_EQ(*read, *c.value);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text, c.error);
        }
    }
}

}  // namespace
}  // namespace lectaria
