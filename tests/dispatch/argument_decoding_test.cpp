/*
 * Checks how command_argument decodes one argument value: either it succeeds, or its failure text
 * matches word for word. The table-driven cases send their JSON through parse_request first, so
 * numbers reach the decoder in the form the codec gives them, including integers wider than 64
 * bits. The tests after the table build the JSON value in code instead, and check the decoded
 * value itself or the failure when there is no argument object at all.
 */
#include "dispatch/argument_decoding.h"

#include <gtest/gtest.h>

#include "dispatch/request_codec.h"

namespace lectaria {
namespace {

using nlohmann::json;

// One decode of the key chapter under the command name get_chapter. Both names are the same for
// each row; only the kind and the arguments vary.
struct DecodeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Handed straight to command_argument, so a row can ask for chapter as text or as a list of
    // verses.
    ParamKind kind;
    const char* arguments;  // JSON text of the whole argument object, read by the request codec
    const char* reason;     // expected failure reason, or nullptr for success
};

class DecodeFailures : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFailures, ReasonTextsAreExact) {
    const auto& c = GetParam();
    // The row's text is pasted in as the value of args, so {"chapter": 3.5} becomes {"cmd":
    // "get_chapter", "args": {"chapter": 3.5}}. It must be complete JSON by itself, though not
    // necessarily an object: one row passes [3].
    const auto request = parse_request(std::string(R"({"cmd": "get_chapter", "args": )") + c.arguments + "}");
    // Stops a row that the codec already refuses, so that its error is not taken for a decoding
    // result.
    ASSERT_TRUE(request) << request.error().text;
    // Refers into request, and the decoder gets its address, so request has to outlive the decode.
    const json& arguments = request->arguments;
    auto decoded = command_argument({&arguments}, "get_chapter", "chapter", c.kind);
    if (c.reason == nullptr) {
        // Success rows prove only that the value is accepted; the decoded value is not compared.
        EXPECT_TRUE(decoded) << decoded.error().text;
    } else {
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().text, c.reason);
    }
}

// Several rows mark boundaries. 9223372036854775807 is accepted as an integer, while one more is
// an invalid value, not an invalid type. 3.0 and 1e2 are refused as floating point although they
// are whole numbers. 18446744073709551616, one past the unsigned 64-bit range, still passes as an
// optional float. Null is accepted by an optional kind and refused by a required one, and an
// argument array gives the same missing-key text as an empty object.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodeFailures,
    ::testing::Values(
        DecodeCase{"missing_key", ParamKind::Integer, "{}", "command get_chapter missing required key chapter"},
        DecodeCase{"null_integer", ParamKind::Integer, R"({"chapter": null})", "invalid type: null, expected i64"},
        DecodeCase{"string_integer", ParamKind::Integer, R"({"chapter": "3"})",
                   "invalid type: string \"3\", expected i64"},
        DecodeCase{"fraction", ParamKind::Integer, R"({"chapter": 3.5})",
                   "invalid type: floating point `3.5`, expected i64"},
        DecodeCase{"whole_fraction", ParamKind::Integer, R"({"chapter": 3.0})",
                   "invalid type: floating point `3.0`, expected i64"},
        DecodeCase{"exponent", ParamKind::Integer, R"({"chapter": 1e2})",
                   "invalid type: floating point `100.0`, expected i64"},
        DecodeCase{"beyond_i64", ParamKind::Integer, R"({"chapter": 9223372036854775808})",
                   "invalid value: integer `9223372036854775808`, expected i64"},
        DecodeCase{"beyond_u64", ParamKind::Integer, R"({"chapter": 18446744073709551616})",
                   "invalid value: integer `18446744073709551616`, expected i64"},
        DecodeCase{"below_i64", ParamKind::Integer, R"({"chapter": -9223372036854775809})",
                   "invalid value: integer `-9223372036854775809`, expected i64"},
        DecodeCase{"far_beyond_u64", ParamKind::OptionalInteger, R"({"chapter": 123456789012345678901234567890})",
                   "invalid value: integer `123456789012345678901234567890`, expected i64"},
        DecodeCase{"beyond_u64_as_text", ParamKind::Text, R"({"chapter": 18446744073709551616})",
                   "invalid type: integer `18446744073709551616`, expected a string"},
        DecodeCase{"beyond_u64_exponent", ParamKind::Integer, R"({"chapter": 1e20})",
                   "invalid type: floating point `100000000000000000000.0`, expected i64"},
        DecodeCase{"beyond_u64_verse_id", ParamKind::VerseList, R"({"chapter": [[18446744073709551616, "a"]]})",
                   "invalid value: integer `18446744073709551616`, expected i64"},
        DecodeCase{"beyond_u64_as_float", ParamKind::OptionalFloat, R"({"chapter": 18446744073709551616})", nullptr},
        DecodeCase{"i64_min", ParamKind::Integer, R"({"chapter": -9223372036854775808})", nullptr},
        DecodeCase{"i64_max", ParamKind::Integer, R"({"chapter": 9223372036854775807})", nullptr},
        DecodeCase{"boolean", ParamKind::Integer, R"({"chapter": true})", "invalid type: boolean `true`, expected i64"},
        DecodeCase{"map", ParamKind::Integer, R"({"chapter": {}})", "invalid type: map, expected i64"},
        DecodeCase{"sequence", ParamKind::Text, R"({"chapter": [1]})", "invalid type: sequence, expected a string"},
        DecodeCase{"null_text", ParamKind::Text, R"({"chapter": null})", "invalid type: null, expected a string"},
        DecodeCase{"integer_text", ParamKind::Text, R"({"chapter": 5})",
                   "invalid type: integer `5`, expected a string"},
        DecodeCase{"empty_text", ParamKind::Text, R"({"chapter": ""})", nullptr},
        DecodeCase{"optional_missing", ParamKind::OptionalInteger, "{}", nullptr},
        DecodeCase{"optional_null", ParamKind::OptionalText, R"({"chapter": null})", nullptr},
        DecodeCase{"optional_wrong", ParamKind::OptionalInteger, R"({"chapter": "x"})",
                   "invalid type: string \"x\", expected i64"},
        DecodeCase{"float_from_string", ParamKind::OptionalFloat, R"({"chapter": "fast"})",
                   "invalid type: string \"fast\", expected f32"},
        DecodeCase{"verses_null", ParamKind::VerseList, R"({"chapter": null})",
                   "invalid type: null, expected a sequence"},
        DecodeCase{"verses_missing_text", ParamKind::VerseList, R"({"chapter": [{"id": 1}]})", "missing field `text`"},
        DecodeCase{"verses_bad_id", ParamKind::VerseList, R"({"chapter": [[1.5, "a"]]})",
                   "invalid type: floating point `1.5`, expected i64"},
        DecodeCase{"verses_both_forms", ParamKind::VerseList,
                   R"({"chapter": [{"id": 1, "text": "a", "extra": 0}, [2, "b"]]})", nullptr},
        DecodeCase{"not_an_object", ParamKind::Integer, "[3]", "command get_chapter missing required key chapter"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeValues, OptionalFloatTakesIntegersAndNumbersAsF32) {
    const json arguments = {{"rate", 175}};
    auto rate = command_argument({&arguments}, "read_aloud_verses", "rate", ParamKind::OptionalFloat);
    ASSERT_TRUE(rate);
    // std::get names the exact alternative, so the test also fails if the value is held as a plain
    // float or an integer. 175 has an exact float form, which makes plain equality sound here.
    EXPECT_EQ(std::get<std::optional<float>>(*rate), 175.0f);
}

TEST(DecodeValues, TextIsTakenWholeIncludingNul) {
    // The explicit length of 3 is needed: built from the bare literal, the string would end at the
    // NUL and hold only "a".
    const json arguments = {{"text", std::string("a\0b", 3)}};
    auto text = command_argument({&arguments}, "add_note", "text", ParamKind::Text);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<std::string>(*text), std::string("a\0b", 3));
}

TEST(DecodeValues, RawBytesBodyFailsEveryPageArgument) {
    // A null pointer stands for a call that carried no JSON object. Even an optional parameter
    // fails then, whereas a key missing from a real object decodes successfully for an optional
    // kind.
    auto decoded = command_argument({nullptr}, "get_chapter", "book", ParamKind::OptionalText);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text,
              "command get_chapter expected a value for key book but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace lectaria
