/*
 * Tests both directions of the request codec: parse_request turning text into a command name and
 * arguments, and the envelope functions turning results into reply text. A table of requests
 * covers what is accepted and which of two refusal texts applies, malformed or too deep. Separate
 * tests check that very large integers keep their digits, that each kind of answer gets the right
 * envelope, and that invalid UTF-8 still yields valid JSON.
 */
#include "dispatch/request_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "dispatch/big_integer.h"
#include "platform/fixed_texts.h"

namespace lectaria {
namespace {

using nlohmann::json;

// A depth of 3 gives [[[]]], and 0 gives an empty string.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A request whose arguments nest `depth` levels below the request object.
std::string request_with_arguments_nested(std::size_t depth) {
    // The request object is itself one level, so arguments nested kMaxRequestDepth - 1 deep bring
    // the whole text exactly to the limit, and one more level goes over it.
    return R"({"cmd": "get_books", "args": )" + nested_arrays(depth) + "}";
}

struct RequestCase {
    const char* name;
    // A std::string rather than a C string, because some rows hold NUL bytes that must reach the
    // parser with what follows them.
    std::string text;
    const char* command;    // expected name, or nullptr when refused
    std::string arguments;  // expected arguments as JSON text, or the refusal text
};

class ParseRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ParseRequest, ReadsTheNameAndArgumentsOrRefusesWithItsText) {
    const auto& c = GetParam();
    const auto request = parse_request(c.text);
    if (c.command == nullptr) {
        ASSERT_FALSE(request);
        EXPECT_EQ(request.error().text, c.arguments);
        // A refused request has no name or arguments to compare.
        return;
    }
    ASSERT_TRUE(request) << request.error().text;
    EXPECT_EQ(request->name, c.command);
    // Compares parsed values, so blanks and key order in the row do not matter.
    EXPECT_EQ(request->arguments, json::parse(c.arguments));
}

// Absent arguments become an empty object, while an explicit null stays null. The deep text that
// is never closed must be refused as too deep, not malformed, so the depth limit has to act before
// the parser reaches the end. 1e400 is valid JSON syntax but exceeds the range of a double, and
// counts as malformed. An escaped NUL inside a string is accepted; a raw NUL before or after the
// request is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRequest,
    ::testing::Values(
        RequestCase{"with_arguments", R"({"cmd": "get_books", "args": {"volume": "bom"}})", "get_books",
                    R"({"volume": "bom"})"},
        RequestCase{"without_arguments", R"({"cmd": "get_volumes"})", "get_volumes", "{}"},
        RequestCase{"null_arguments", R"({"cmd": "get_volumes", "args": null})", "get_volumes", "null"},
        RequestCase{"surrounding_blanks", " \t{\"cmd\": \"x\"}\r\n", "x", "{}"},
        RequestCase{"last_duplicate_wins", R"({"cmd": "a", "cmd": "b"})", "b", "{}"},
        RequestCase{"escaped_nul_in_text", R"({"cmd": "add_note", "args": {"text": "a\u0000b"}})", "add_note",
                    R"({"text": "a\u0000b"})"},
        RequestCase{"at_the_depth_limit", request_with_arguments_nested(kMaxRequestDepth - 1), "get_books",
                    nested_arrays(kMaxRequestDepth - 1)},
        RequestCase{"one_beyond_the_limit", request_with_arguments_nested(kMaxRequestDepth), nullptr,
                    kRequestTooDeepText},
        RequestCase{"hundred_thousand_deep", request_with_arguments_nested(100000), nullptr, kRequestTooDeepText},
        RequestCase{"deep_and_unclosed", R"({"cmd": "x", "args": )" + std::string(100000, '['), nullptr,
                    kRequestTooDeepText},
        RequestCase{"bytes_after_nul", std::string(R"({"cmd": "get_volumes"})") + std::string(1, '\0') + "junk",
                    nullptr, kMalformedRequestText},
        RequestCase{"nul_before", std::string(1, '\0') + R"({"cmd": "get_volumes"})", nullptr, kMalformedRequestText},
        RequestCase{"two_values", R"({"cmd": "a"} {"cmd": "b"})", nullptr, kMalformedRequestText},
        RequestCase{"not_json", "not json", nullptr, kMalformedRequestText},
        RequestCase{"empty", "", nullptr, kMalformedRequestText},
        RequestCase{"array", R"(["get_volumes"])", nullptr, kMalformedRequestText},
        RequestCase{"name_missing", R"({"args": {}})", nullptr, kMalformedRequestText},
        RequestCase{"name_not_text", R"({"cmd": 5})", nullptr, kMalformedRequestText},
        RequestCase{"number_overflow", R"({"cmd": "x", "args": 1e400})", nullptr, kMalformedRequestText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestCodec, TheRefusalNamesTheLimitItApplies) {
    // The blanks on both sides make the whole number match: a limit of 12 would not be found in a
    // text that says 128.
    EXPECT_NE(std::string(kRequestTooDeepText).find(" " + std::to_string(kMaxRequestDepth) + " "), std::string::npos);
}

TEST(RequestCodec, KeepsAnIntegerBeyondSixtyFourBitsAsItsDigits) {
    // This value is far below the signed 64-bit minimum, and a double could not be relied on to
    // keep its digits, so they are read back as text, sign included.
    const auto request = parse_request(R"({"cmd": "get_chapter", "args": {"chapter": -18446744073709551616}})");
    ASSERT_TRUE(request);
    const auto digits = big_integer_digits(request->arguments["chapter"]);
    ASSERT_TRUE(digits);
    EXPECT_EQ(*digits, "-18446744073709551616");
}

TEST(RequestCodec, EnvelopesAnswersAsThePageAndToolReadThem) {
    // Keys come out sorted, so a precedes b although it was given second.
    EXPECT_EQ(ok_envelope(json{{"b", 1}, {"a", nullptr}}), R"({"ok":{"a":null,"b":1}})");
    EXPECT_EQ(ok_envelope(nullptr), R"({"ok":null})");
    EXPECT_EQ(error_envelope("Query returned no rows"), R"({"error":"Query returned no rows"})");
    // No result at all means the name was unknown, and the envelope function writes that text
    // itself; a failed result, as in the next check, passes its own text on.
    EXPECT_EQ(answer_envelope("get_chapters", std::nullopt), R"({"error":"Command get_chapters not found"})");
    EXPECT_EQ(answer_envelope("get_setting", CommandResult(make_error("Unknown setting key: x"))),
              R"({"error":"Unknown setting key: x"})");
    EXPECT_EQ(answer_envelope("is_prefetch_ready", CommandResult(json(true))), R"({"ok":true})");
}

TEST(RequestCodec, WritesInvalidUtf8AsReplacementCharacters) {
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one.
    // The single byte ff becomes ef bf bd, the UTF-8 form of U+FFFD, and the letters around it
    // survive.
    EXPECT_EQ(write_json(json(std::string("a\xff"
                                          "b"))),
              "\"a\xef\xbf\xbd"
              "b\"");
    // c3 opens a two-byte sequence that the text ends before completing; it too becomes one
    // replacement character.
    EXPECT_EQ(error_envelope("bad \xc3"), "{\"error\":\"bad \xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace lectaria
