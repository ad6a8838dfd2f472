#include "dispatch/command_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/database_state.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using nlohmann::json;

// Exists so that a ShellHandle can be built for each dispatch; the handlers here emit nothing, so
// dropping events hides no result.
class NoEvents : public EventSink {
public:
    void emit(const std::string&, const json&) override {}
};

class DispatchTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture, so calls starts at 0 and the same names can be
    // registered again.
    void SetUp() override {
        // get_chapter asks for the database through in.db(), so without this state its calls would
        // be rejected.
        states.manage(std::make_shared<DatabaseState>(testing::open_or_fail(folder / "d.db")));
        registry.add("get_chapter", [this](const Invocation& in) -> CommandResult {
            // Counted before the handler reads anything, so a count of 0 proves that the handler
            // was not entered.
            ++calls;
            (void)in.db();
            return json{{"book", in.text("book")}, {"chapter", in.integer("chapter")}};
        });
        registry.add("search_lectaria", [](const Invocation& in) -> CommandResult {
            return json{{"limit_absent", !in.optional_integer("limit").has_value()}};
        });
        registry.add("check_ollama_status", [](const Invocation&) -> CommandResult { return json(nullptr); });
        // This handler and the next fail in different ways: one throws by itself, the other reads
        // a parameter that its command does not declare.
        registry.add("get_hymns", [](const Invocation&) -> CommandResult { throw std::runtime_error("broke"); });
        registry.add("get_volumes", [](const Invocation& in) -> CommandResult { return json(in.text("undeclared")); });
    }

    std::optional<CommandResult> call(std::string_view name, const json& arguments) {
        // Passes the address of arguments, which must live until dispatch returns. A temporary
        // written at the call site does, as it lasts to the end of the full expression.
        return registry.dispatch_command({states, ShellHandle(std::make_shared<NoEvents>())}, {name, {&arguments}});
    }

    // Declared before states, so it is destroyed after them and the folder outlasts the registry's
    // hold on the database.
    testing::TempFolder folder;
    StateRegistry states;
    CommandRegistry registry;
    int calls = 0;
};

TEST_F(DispatchTest, NamesMatchExactlyOrNotAtAll) {
    const json arguments = {{"book", "Alma"}, {"chapter", 32}};
    // Covers wrong case, a trailing and a leading blank, one letter too many, one too few, and the
    // empty name.
    for (const char* near_miss : {"Get_chapter", "get_chapter ", " get_chapter", "get_chapters", "get_chapte", ""}) {
        EXPECT_FALSE(call(near_miss, arguments).has_value()) << near_miss;
    }
    auto answer = call("get_chapter", arguments);
    ASSERT_TRUE(answer && *answer);
    // JSON objects keep their keys sorted, so the dumped text is stable.
    EXPECT_EQ((*answer)->json().dump(), R"({"book":"Alma","chapter":32})");
}

TEST_F(DispatchTest, FirstFailingParameterInDeclaredOrderIsReportedAndNothingRuns) {
    struct Case {
        json arguments;
        const char* expected;
    };
    // In the second case both parameters are bad, book missing and chapter a string, yet only book
    // is reported. Chapter is named once book is valid.
    const Case cases[] = {
        {json::object(),
         "invalid args `book` for command `get_chapter`: command get_chapter missing required key book"},
        {{{"chapter", "3"}},
         "invalid args `book` for command `get_chapter`: command get_chapter missing required key book"},
        {{{"book", "Alma"}, {"chapter", "3"}},
         "invalid args `chapter` for command `get_chapter`: invalid type: string \"3\", expected i64"},
        {{{"book", "Alma"}, {"chapter", 3.5}},
         "invalid args `chapter` for command `get_chapter`: invalid type: floating point `3.5`, expected i64"},
    };
    for (const auto& c : cases) {
        auto answer = call("get_chapter", c.arguments);
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(*answer);
        EXPECT_EQ(answer->error().text, c.expected);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(DispatchTest, NullMeansAbsentForOptionalsAndExtraKeysAreIgnored) {
    // One call sends limit as null, the other leaves it out and adds an unknown key; the handler
    // must see no limit in both.
    for (const json& arguments : {json{{"q", "faith"}, {"limit", nullptr}}, json{{"q", "faith"}, {"other", 1}}}) {
        auto answer = call("search_lectaria", arguments);
        ASSERT_TRUE(answer && *answer);
        EXPECT_EQ((*answer)->json()["limit_absent"], true);
    }
    auto nothing = call("check_ollama_status", json{{"anything", true}});
    ASSERT_TRUE(nothing && *nothing);
    // A successful null answer is still an answer, unlike the empty optional for an unknown name.
    EXPECT_TRUE((*nothing)->json().is_null());
}

TEST_F(DispatchTest, ExceptionsBecomeOneRejection) {
    auto thrown = call("get_hymns", json::object());
    ASSERT_TRUE(thrown.has_value());
    ASSERT_FALSE(*thrown);
    EXPECT_EQ(thrown->error().text, "broke");
    auto undeclared = call("get_volumes", json::object());
    ASSERT_FALSE(*undeclared);
    EXPECT_EQ(undeclared->error().text, "command implementation read undeclared parameter undeclared");
}

TEST_F(DispatchTest, MissingStateIsReportedByItsOwnText) {
    // The arguments are valid and the registry is the usual one, so the empty state registry is
    // the sole cause of the rejection.
    StateRegistry empty;
    const json arguments = {{"book", "Alma"}, {"chapter", 1}};
    auto answer =
        registry.dispatch_command({empty, ShellHandle(std::make_shared<NoEvents>())}, {"get_chapter", {&arguments}});
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().text, "state DatabaseState is not registered (key db of command get_chapter)");
}

TEST(CommandTable, HoldsFiftyUniqueNamesAndRejectsUnknownRegistrations) {
    std::set<std::string_view> names;
    for (const auto& command : command_table()) {
        names.insert(command.name);
    }
    // The set merges repeated names, so a repeat in a table of fifty would bring the count below
    // 50.
    EXPECT_EQ(names.size(), 50u);
    CommandRegistry registry;
    // get_chapters is not in the table, so the mistake surfaces at registration rather than at the
    // first call.
    EXPECT_THROW(registry.add("get_chapters", [](const Invocation&) -> CommandResult { return json(); }),
                 std::logic_error);
}

}  // namespace
}  // namespace lectaria
