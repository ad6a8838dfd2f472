/*
 * Sends requests through ollama_generate to a fake engine and checks both directions: the exact
 * bytes and headers that arrive, and the value or error text that comes back. generation_request
 * builds the body, a curl child process carries it, and the parsed reply is handed on whole;
 * generated_response then picks out the text. Other tests look at the curl process itself: its
 * absence, its visible arguments and its clean-up. A failure case without an engine points the
 * client at a closed port instead.
 */
#include "ai/engine_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/fake_engine.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::FakeEngine;

using EngineClientTest = testing::EngineTest<>;

// A list with a single answer, which also serves tests that send several requests.
json generate_answer(const json& answer) { return json{{"/api/generate", json::array({answer})}}; }

struct FailureCase {
    const char* name;
    json answer;  // null: no engine listening
    // Only the beginning of the error text, because the JSON library words the rest of a parse
    // error.
    std::string expected;
};

// Each failure of the client in the order it checks them; the first that applies wins.
TEST_F(EngineClientTest, FailureTextsInTheirOrder) {
    // The HTTP status alone decides nothing here: the 404 and 500 replies are judged by the
    // "error" text in their bodies. The match on "not found" heeds case, so "Not Found" is passed
    // on as an ordinary engine error. In "{} {}" the second value starts at column 4, where
    // parsing stops.
    const std::vector<FailureCase> cases = {
        {"no listener", nullptr, "Ollama request failed. Is the AI engine running?"},
        {"empty body", {{"body", ""}}, "Failed to parse Ollama response: parse error at line 1, column 1: "},
        {"unparsable body", {{"body", "{\"response\": "}}, "Failed to parse Ollama response: parse error at line 1, "},
        {"two values", {{"body", "{} {}"}}, "Failed to parse Ollama response: parse error at line 1, column 4: "},
        {"model missing",
         {{"status", 404}, {"body", R"({"error":"model 'mistral:7b' not found, try pulling it first"})"}},
         "The Mistral 7B model isn't installed yet. Set it up from the Scripture Assistant."},
        {"try pulling alone",
         {{"body", R"({"error":"please try pulling"})"}},
         "The Mistral 7B model isn't installed yet. Set it up from the Scripture Assistant."},
        {"Not Found in other case", {{"body", R"({"error":"Not Found"})"}}, "AI engine error: Not Found"},
        {"other error",
         {{"status", 500}, {"body", R"({"error":"out of memory \"here\""})"}},
         "AI engine error: out of memory \"here\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the branch so that a fake, when there is one, lives until the request
        // has been answered.
        std::optional<FakeEngine> engine;
        if (c.answer.is_null()) {
            testing::point_engine_at(testing::closed_port());
        } else {
            engine.emplace(generate_answer(c.answer));
        }
        const auto reply = ollama_generate(generation_request("Why?", kQuestionOptions));
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().text.substr(0, c.expected.size()), c.expected) << reply.error().text;
    }
}

TEST_F(EngineClientTest, EmptyBodyNamesAnUnexpectedEndOfInput) {
    FakeEngine engine(generate_answer({{"body", ""}}));
    const auto reply = ollama_generate(generation_request("Why?", kQuestionOptions));
    ASSERT_FALSE(reply);
    // The table above compares only the start of this message; here the library's own reason must
    // be in it too.
    EXPECT_NE(reply.error().text.find("unexpected end of input"), std::string::npos) << reply.error().text;
}

TEST_F(EngineClientTest, NoCurlOnTheSearchPath) {
    testing::TempFolder empty;
    // The lambda keeps the changed PATH to this one call, so the checks below run outside it.
    const auto reply = [&] {
        const testing::ScopedVariable path("PATH", empty.path().string());
        return ollama_generate(generation_request("Why?", kQuestionOptions));
    }();
    ASSERT_FALSE(reply);
    const std::string& text = reply.error().text;
    // The start and the end are fixed. Between them stands the reason the program could not be
    // started, of which only the name curl is checked.
    EXPECT_EQ(text.rfind("Failed to call Ollama: ", 0), 0u) << text;
    EXPECT_NE(text.find("curl"), std::string::npos) << text;
    const std::string tail = ". Is curl installed?";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

// Anything but an error text is success, whatever its shape.
TEST_F(EngineClientTest, RepliesThatAreNotErrorTextsComeBackWhole) {
    // Only an "error" member that is a string counts as an error. A number or an object there is
    // passed on, even when "not found" or "try pulling" appears inside it. Arrays, bare strings
    // and surrounding white space are accepted too.
    const std::vector<std::pair<std::string, json>> cases = {
        {R"({"response":"Faith is a hope.","done":true})", {{"response", "Faith is a hope."}, {"done", true}}},
        {R"({"error":404})", {{"error", 404}}},
        {R"({"error":{"not found":"try pulling"}})", {{"error", {{"not found", "try pulling"}}}}},
        {"  [1, 2]\n", json::array({1, 2})},
        {"\"text\"", "text"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        FakeEngine engine(generate_answer({{"body", body}}));
        const auto reply = ollama_generate(generation_request("Why?", kQuestionOptions));
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(*reply, expected);
    }
}

// Bytes that are not UTF-8 become U+FFFD; the reply still parses.
TEST_F(EngineClientTest, MalformedBytesInTheReplyAreReplaced) {
    // 0xff is never valid in UTF-8, and 0xc3 opens a two-byte character that the closing quote
    // cuts short. Each becomes one U+FFFD and the quote survives, so the string still ends where
    // it should.
    const std::string body = "{\"response\":\"a\xff\xc3\"}";
    // Given as a list of byte values, since a JSON string cannot carry malformed UTF-8.
    FakeEngine engine(generate_answer({{"body_bytes", std::vector<unsigned char>(body.begin(), body.end())}}));
    const auto reply = ollama_generate(generation_request("Why?", kQuestionOptions));
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(*reply, json({{"response", "a\xef\xbf\xbd\xef\xbf\xbd"}}));
}

TEST_F(EngineClientTest, ResponseMemberOrEmptyText) {
    EXPECT_EQ(generated_response({{"response", "Yes."}}), "Yes.");
    // The member is returned as it is, so a number stays a number. Without the member, or when the
    // reply is not an object, the result is an empty text.
    EXPECT_EQ(generated_response({{"response", 5}}), 5);
    EXPECT_EQ(generated_response({{"error", 404}}), "");
    EXPECT_EQ(generated_response(json::array()), "");
}

// The engine sees compact, key-sorted JSON, byte for byte what the caller built,
// posted to /api/generate with the JSON content type.
TEST_F(EngineClientTest, RequestBodiesAreCompactAndKeySorted) {
    FakeEngine engine(generate_answer({{"body", R"({"response":"ok"})"}}));
    const std::string prompt = "Line one\n\"quoted\" back\\slash \xc3\xa9l\xc3\xa8ve \xe4\xbf\xa1";
    const std::vector<std::pair<GenerationOptions, std::string>> cases = {
        {kExplanationOptions, R"("options":{"num_predict":512,"temperature":0.3})"},
        {kQuestionOptions, R"("options":{"num_predict":1024,"temperature":0.3})"},
        {kTranslationOptions, R"("options":{"num_predict":4096,"temperature":0.1})"},
    };
    for (const auto& [options, expected_options] : cases) {
        ASSERT_TRUE(ollama_generate(generation_request(prompt, options)));
    }
    const auto requests = engine.requests();
    // The count must be right before the loop indexes into the list. The calls ran one after
    // another, so request i belongs to case i.
    ASSERT_EQ(requests.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& request = requests[i];
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["path"], "/api/generate");
        EXPECT_EQ(request["headers"]["content-type"], "application/json");
        EXPECT_EQ(request["headers"]["host"], "localhost:" + std::to_string(engine.port()));
        // Compared as text, not as parsed JSON, which would hide key order and spacing. The line
        // break, quotes and backslash arrive escaped, while the accented and Chinese characters
        // stay plain UTF-8 bytes.
        EXPECT_EQ(request["body"], R"({"model":"mistral:7b",)" + cases[i].second +
                                       R"(,"prompt":"Line one\n\"quoted\" back\\slash )"
                                       "\xc3\xa9l\xc3\xa8ve \xe4\xbf\xa1"
                                       R"(","stream":false})");
    }
}

// Far beyond the size one program argument may have on Linux (128 KiB).
TEST_F(EngineClientTest, ALargePromptArrivesWhole) {
    FakeEngine engine(generate_answer({{"body", R"({"response":"ok"})"}}));
    // 3 MiB, 24 times that limit, so the prompt can only arrive if it travels by another way than
    // the arguments.
    const std::string prompt(3 * 1024 * 1024, 'x');
    const auto reply = ollama_generate(generation_request(prompt, kQuestionOptions));
    ASSERT_TRUE(reply) << reply.error().text;
    const auto bodies = engine.bodies("/api/generate");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["prompt"], prompt);
}

// Linux ends each argument in this file with a zero byte, so splitting there keeps blanks inside
// an argument and adds no empty one at the end. A process that is already gone gives an empty
// list.
std::vector<std::string> command_line(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

// What every local user can read in the process list: the options and the URL,
// never the question.
TEST_F(EngineClientTest, ThePromptNeverShowsInTheProcessList) {
    testing::Gate gate;
    // The fake holds its reply until the gate's file appears, which keeps curl alive while its
    // arguments are read.
    FakeEngine engine(generate_answer({{"wait_for_file", gate.path()}, {"body", R"({"response":"ok"})"}}));
    auto reply = std::async(std::launch::async,
                            [] { return ollama_generate(generation_request("my private sorrow", kQuestionOptions)); });
    // Once the request has arrived, the child surely runs curl. Looked at earlier, it might not
    // have been started yet.
    ASSERT_TRUE(testing::eventually([&] { return !engine.requests().empty(); }));
    std::vector<int> curls;
    for (const auto& child : testing::child_processes()) {
        if (child.name == "curl") {
            curls.push_back(child.pid);
        }
    }
    ASSERT_EQ(curls.size(), 1u);
    // The whole list is compared, so an added option fails the test as well. "@-" makes curl read
    // the body from its standard input, which is how the question stays out of the arguments. The
    // size limit of 67108864 bytes is 64 MiB.
    EXPECT_EQ(command_line(curls[0]),
              (std::vector<std::string>{"curl", "-s", "--connect-timeout", "5", "--max-time", "120", "--max-filesize",
                                        "67108864", "-X", "POST",
                                        "http://localhost:" + std::to_string(engine.port()) + "/api/generate", "-H",
                                        "Content-Type: application/json", "--data-binary", "@-"}));
    // Must come before get(), which would otherwise wait on a reply that the fake is still holding
    // back.
    gate.open();
    ASSERT_TRUE(reply.get());
}

// Covers a run that succeeds and one where curl fails to connect; neither may leave an ended child
// that nobody has waited for.
TEST_F(EngineClientTest, EveryCurlIsReaped) {
    {
        FakeEngine engine(generate_answer({{"body", R"({"response":"ok"})"}}));
        ASSERT_TRUE(ollama_generate(generation_request("Why?", kQuestionOptions)));
    }
    testing::point_engine_at(testing::closed_port());
    ASSERT_FALSE(ollama_generate(generation_request("Why?", kQuestionOptions)));
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

}  // namespace
}  // namespace lectaria
