/*
 * Feeds single lines of a pull stream to PullProgress and checks the event and error text that
 * come back, with no server or thread involved. The parser remembers the last percent it sent and
 * whether success was seen, so the result of a line depends on the lines before it and each test
 * starts with a new parser. The closing events are built by separate functions that need no
 * parser.
 */
#include "ai/pull_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/download_events.h"

namespace lectaria {
namespace {

using nlohmann::json;
using testing::download_event;

// One parser reads all the lines, so its memory carries over between them. Lines without an event
// add nothing, which makes the result shorter than the input when repeats or unreadable lines
// occur.
std::vector<json> events_for(const std::vector<std::string>& lines) {
    PullProgress progress;
    std::vector<json> events;
    for (const auto& line : lines) {
        if (auto step = progress.read_line(line); step.event) {
            events.push_back(*step.event);
        }
    }
    return events;
}

struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<json> events;
};

TEST(PullProgress, EventsPerLine) {
    // The percent is worked out in floating point and cut off: 29 / 100 * 100 gives 28.99...,
    // hence 28. In the unchanged case, 1 of 400 is 0.25%, again 0, so the line is dropped although
    // its status and total differ. Text that can't be parsed gives no event at all, while valid
    // JSON of the wrong shape still gives one with an empty status.
    const std::vector<Case> cases = {
        {"mebibytes rounded down, percent truncated",
         {R"({"status":"downloading","completed":1572864,"total":4194304})"},
         {download_event(1572864, "downloading \u2014 1 / 4 MB", 37, "downloading", 4194304)}},
        {"29 of 100 is 28 in double precision",
         {R"({"status":"pulling","completed":29,"total":100})"},
         {download_event(29, "pulling \u2014 0 / 0 MB", 28, "pulling", 100)}},
        {"an unchanged percent is not sent again, whatever else changed",
         {R"({"status":"a","completed":0,"total":100})", R"({"status":"a","completed":0,"total":100})",
          R"({"status":"b","completed":1,"total":400})"},
         {download_event(0, "a \u2014 0 / 0 MB", 0, "a", 100)}},
        {"a line without total is always sent and resets the last percent",
         {R"({"status":"a","completed":0,"total":100})", R"({"status":"verifying"})",
          R"({"status":"a","completed":0,"total":100})"},
         {download_event(0, "a \u2014 0 / 0 MB", 0, "a", 100), download_event(0, "verifying", 0, "verifying", 0),
          download_event(0, "a \u2014 0 / 0 MB", 0, "a", 100)}},
        {"total 0 counts as no total; completed is kept",
         {R"({"status":"s","completed":7,"total":0})"},
         {download_event(7, "s", 0, "s", 0)}},
        {"completed beyond total is sent as computed",
         {R"({"status":"s","completed":300,"total":100})"},
         {download_event(300, "s \u2014 0 / 0 MB", 300, "s", 100)}},
        {"negative, fractional and text counts read as 0",
         {R"({"status":"s","completed":-5,"total":"100"})", R"({"status":"t","completed":1.5,"total":-1})"},
         {download_event(0, "s", 0, "s", 0), download_event(0, "t", 0, "t", 0)}},
        {"empty, non-JSON and non-UTF-8 lines are skipped without touching the last percent",
         {R"({"status":"a","completed":50,"total":100})", "", "not json", "{\"status\":\"\xff\"}",
          R"({"status":"a","completed":50,"total":100})"},
         {download_event(50, "a \u2014 0 / 0 MB", 50, "a", 100)}},
        {"a JSON value that is no object is an empty status", {"[1]"}, {download_event(0, "", 0, "", 0)}},
        {"a status that is not a text is empty", {R"({"status":5})"}, {download_event(0, "", 0, "", 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(events_for(c.lines), c.events);
    }
}

TEST(PullProgress, SuccessMarkAndErrorText) {
    PullProgress progress;
    EXPECT_FALSE(progress.succeeded());
    const auto success = progress.read_line(R"({"status":"success"})");
    EXPECT_EQ(success.event, download_event(0, "success", 0, "success", 0));
    EXPECT_FALSE(success.error);
    EXPECT_TRUE(progress.succeeded());
    // The success mark stays once set; a later line with another status doesn't clear it.
    progress.read_line(R"({"status":"other"})");
    EXPECT_TRUE(progress.succeeded());

    const auto failed = progress.read_line(R"({"error":"pull model manifest: file does not exist"})");
    // An error line still produces an ordinary event with an empty status. The error text is
    // returned beside it, and turning it into a closing event is left to the caller.
    EXPECT_EQ(failed.event, download_event(0, "", 0, "", 0));
    EXPECT_EQ(failed.error, "pull model manifest: file does not exist");
    // An error member that isn't a text is not reported as an error.
    EXPECT_FALSE(progress.read_line(R"({"error":7})").error);
}

TEST(PullProgress, FinalEvents) {
    EXPECT_EQ(pull_success_event(), download_event(0, "Model ready!", 100, "success", 0));
    EXPECT_EQ(pull_error_event("Pull failed: x"), download_event(0, "Pull failed: x", 0, "error", 0));
    // Pins the serialised form as well: nlohmann::json keeps object keys sorted, so the order is
    // alphabetical and doesn't depend on how the event was built.
    EXPECT_EQ(pull_success_event().dump(),
              R"({"completed":0,"message":"Model ready!","percent":100,"status":"success","total":0})");
}

TEST(PullProgress, PercentBeyondTheIntegerRangeIsTheLargestInteger) {
    PullProgress progress;
    // The count is 2^64 - 1, the largest unsigned 64-bit value, and with a total of 1 the percent
    // is a hundred times that. Converting such a double to a signed integer is undefined in C++,
    // so the value has to be capped before the conversion.
    const auto step = progress.read_line(R"({"status":"s","completed":18446744073709551615,"total":1})");
    ASSERT_TRUE(step.event);
    EXPECT_EQ((*step.event)["percent"], INT64_MAX);
}

}  // namespace
}  // namespace lectaria
