// Whatever listens on the engine's port may answer with a value nested a
// million deep, an endless body or a byte-order mark: each command gives its
// clear answer, and the program lives on to give it.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ai/model_download.h"
#include "ai_library.h"
#include "support/event_recorder.h"
#include "support/fake_engine.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::FakeEngine;

struct Nesting {
    std::string name;
    json parts;  // the nested value as the fake's [text, count] pairs
};

// Arrays and objects, each 10^3 to 10^6 levels deep.
std::vector<Nesting> deep_values() {
    std::vector<Nesting> values;
    for (std::size_t depth : {1000, 10000, 100000, 1000000}) {
        values.push_back({"arrays " + std::to_string(depth), json::array({{"[", depth}, {"]", depth}})});
        values.push_back(
            {"objects " + std::to_string(depth), json::array({{"{\"a\":", depth}, {"0", 1}, {"}", depth}})});
    }
    return values;
}

// `value` as a member of an object: {"<key>": value}.
json member_parts(const std::string& key, const json& value) {
    json parts = json::array({{"{\"" + key + "\":", 1}});
    parts.insert(parts.end(), value.begin(), value.end());
    parts.push_back({"}", 1});
    return parts;
}

json answering(const std::string& path, const json& answer) { return {{path, json::array({answer})}}; }

const std::string kParseFailure = "Failed to parse Ollama response: parse error at line 1, column ";
const std::string kTooDeep = "syntax error while parsing value - nested more than 128 levels deep";
const json kConflict = {{"available", false}, {"models", json::array()}, {"port_conflict", true}};
const json kNotRunning = {{"installed", false}, {"running", false}, {"port_conflict", true}};
const std::string kPortText = "Port 11434 is in use by another application. Quit it and try again.";

class HostileReplyTest : public testing::LibraryTest<testing::EngineTest<>> {
protected:
    HostileReplyTest() { testing::add_faith_and_hope_verses(h); }

    // The answer of every command that asks the engine to generate.
    std::vector<std::string> generation_errors() {
        return {h.error("ai_query", {{"prompt", "faith and hope"}}), h.error("ai_explain", {{"verseId", 1000}}),
                h.error("translate_chapter", {{"book", "Alma"}, {"chapter", 40}, {"targetLanguage", "Spanish"}})};
    }

    // Every command that reads "/api/tags" sees something other than the engine.
    void expect_port_held_by_another_program() {
        EXPECT_EQ(h.value("check_ollama_status"), kConflict);
        EXPECT_EQ(h.value("check_ollama_installed"), kNotRunning);
        EXPECT_EQ(h.error("start_ollama"), kPortText);
    }
};

TEST_F(HostileReplyTest, DeepNestingIsAnUnparsableReply) {
    for (const auto& value : deep_values()) {
        SCOPED_TRACE(value.name);
        {
            FakeEngine engine(answering("/api/generate", {{"body_parts", member_parts("response", value.parts)}}));
            for (const std::string& error : generation_errors()) {
                EXPECT_EQ(error.rfind(kParseFailure, 0), 0u) << error;
                EXPECT_NE(error.find(kTooDeep), std::string::npos) << error;
            }
        }
        FakeEngine engine(answering("/api/tags", {{"body_parts", member_parts("models", value.parts)}}));
        expect_port_held_by_another_program();
    }
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

TEST_F(HostileReplyTest, RepliesAreReadOnlyUpToTheirLimitWhateverTheyAnnounce) {
    for (const bool announced : {false, true}) {
        SCOPED_TRACE(announced ? "with a length" : "without a length");
        {
            // 256 MiB of generated text, four times the limit.
            FakeEngine engine(answering(
                "/api/generate", {{"body_parts", json::array({{"{\"response\":\"", 1}, {"a", 268435456}, {"\"}", 1}})},
                                  {"no_length", !announced}}));
            for (const std::string& error : generation_errors()) {
                EXPECT_EQ(error, "Ollama request failed. Is the AI engine running?");
            }
        }
        // 1 MiB of tags and a byte more.
        FakeEngine engine(
            answering("/api/tags", {{"body_parts", json::array({{"{\"models\":\"", 1}, {"a", 1048564}, {"\"}", 1}})},
                                    {"no_length", !announced}}));
        expect_port_held_by_another_program();
    }
    FakeEngine engine(
        answering("/api/tags", {{"body_parts", json::array({{"{\"models\":\"", 1}, {"a", 1048563}, {"\"}", 1}})}}));
    EXPECT_EQ(h.value("check_ollama_status")["available"], true);
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
}

TEST_F(HostileReplyTest, AnErrorQuotesOnlyTheStartOfAHugeReply) {
    const struct {
        const char* name;
        json parts;
        std::string starts;
    } cases[] = {
        {"an open string of 8 MiB", json::array({{"{\"response\":\"", 1}, {"a", 8388608}}), kParseFailure},
        {"an error of 8 MiB", json::array({{"{\"error\":\"", 1}, {"a", 8388608}, {"\"}", 1}}),
         "AI engine error: " + std::string(300, 'a') + "\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine(answering("/api/generate", {{"body_parts", c.parts}}));
        for (const std::string& error : generation_errors()) {
            EXPECT_EQ(error.rfind(c.starts, 0), 0u) << error.substr(0, 200);
            EXPECT_LT(error.size(), 1000u);
        }
    }
}

// The messages of the events of one download whose progress lines are `lines`.
std::vector<std::string> pull_messages(const json& lines) {
    FakeEngine engine(answering("/api/pull", {{"lines", lines}}));
    const auto recorder = std::make_shared<testing::EventRecorder>();
    testing::TempFolder folder;
    testing::CommandHarness harness(testing::make_library_fixture(folder), recorder);
    EXPECT_EQ(harness.value("pull_ollama_model", {{"model", "mistral:7b"}})["status"], "pulling");
    const auto events = recorder->wait_until([](const auto& all) {
        return !all.empty() && (all.back().payload["status"] == "error" || all.back().payload["percent"] == 100);
    });
    EXPECT_TRUE(testing::eventually([&] { return !harness.downloads().running(); }));
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
    std::vector<std::string> messages;
    for (const auto& event : events) {
        messages.push_back(event.payload["message"]);
    }
    return messages;
}

const json kSuccessLine = R"({"status":"success"})";
const std::vector<std::string> kSucceeded = {"success", "Model ready!"};

// A line that cannot be read is skipped, whatever its length: one longer than
// an engine would ever write (64 KiB) is stepped over unread to its line feed.
TEST_F(HostileReplyTest, PullLines) {
    for (const auto& value : deep_values()) {
        SCOPED_TRACE(value.name);
        EXPECT_EQ(pull_messages({{{"parts", value.parts}}, kSuccessLine}), kSucceeded);
    }
    EXPECT_EQ(pull_messages({"\uFEFF{\"status\":\"pulling manifest\"}", kSuccessLine}), kSucceeded);
    const auto status_line = [](std::size_t size, const std::string& end = "") {
        return json{{"parts", json::array({{"{\"status\":\"", 1}, {"x", size - 13}, {"\"}" + end, 1}})}};
    };
    const std::vector<std::string> longest_then_success = {std::string(65523, 'x'), "success", "Model ready!"};
    EXPECT_EQ(pull_messages({status_line(65536), kSuccessLine}), longest_then_success);
    // The carriage return before the line feed is not part of the line.
    EXPECT_EQ(pull_messages({status_line(65536, "\r"), kSuccessLine}), longest_then_success);
    EXPECT_EQ(pull_messages({status_line(65537), kSuccessLine}), kSucceeded);
    EXPECT_EQ(pull_messages({status_line(66560), status_line(20), kSuccessLine}),
              (std::vector<std::string>{std::string(7, 'x'), "success", "Model ready!"}));
}

// A number no double can hold makes a reply unreadable, with the same answer as
// any other unreadable reply and none of the JSON library's own text.
TEST_F(HostileReplyTest, NumbersBeyondADouble) {
    for (const std::string number : {"1e400", "-1e400"}) {
        SCOPED_TRACE(number);
        {
            FakeEngine engine(
                answering("/api/generate", {{"body", "{\"response\": \"Amen.\", \"n\": " + number + "}"}}));
            for (const std::string& error : generation_errors()) {
                EXPECT_EQ(error.rfind(kParseFailure, 0), 0u) << error;
                EXPECT_TRUE(error.ends_with(": number out of range")) << error;
                EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
            }
        }
        {
            FakeEngine engine(answering("/api/tags", {{"body", "{\"models\": [" + number + "]}"}}));
            expect_port_held_by_another_program();
        }
        const json line = "{\"status\":\"pulling\",\"completed\":" + number + ",\"total\":100}";
        EXPECT_EQ(pull_messages({line, kSuccessLine}), kSucceeded);
    }
}

TEST_F(HostileReplyTest, AByteOrderMarkIsAParseFailure) {
    {
        FakeEngine engine(answering("/api/generate", {{"body", "\uFEFF{\"response\":\"Amen.\"}"}}));
        for (const std::string& error : generation_errors()) {
            EXPECT_EQ(error, kParseFailure + "1: syntax error while parsing value - byte-order mark before the value");
        }
    }
    FakeEngine engine(answering("/api/tags", {{"body", "\uFEFF{\"models\":[]}"}}));
    expect_port_held_by_another_program();
}

}  // namespace
}  // namespace lectaria
