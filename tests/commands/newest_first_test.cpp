/*
 * Checks that three different lists put the latest row first when rows tie on time. Each parameter
 * names a command that saves and a command that lists; the one test body saves three rows under a
 * fixed clock, reads the list and compares the ids. The clock never moves, so time alone can't
 * decide the order and the row id has to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixed_clock.h"
#include "support/study_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;

// Pairs a saving command, run once for each entry in saved, with the listing command that should
// return those rows.
struct NewestFirstCase {
    std::string save;
    std::vector<json> saved;  // in the order they are made, all within one second
    std::string list;
    json list_arguments;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its list command
// instead of dumping the bytes of the struct.
void PrintTo(const NewestFirstCase& c, std::ostream* out) { *out << c.list; }

// Timestamps count whole seconds, so rows made within one second tie on time;
// the later row (the larger id) still comes first, as "Continue reading" and
// My Study rely on.
class NewestFirstTest : public ::testing::TestWithParam<NewestFirstCase> {
protected:
    // Members are built in the order of declaration, so the clock is already fixed when the
    // library is set up.
    testing::FixedSqliteClock clock{1'700'000'000};
    testing::StudyLibrary library;
};

TEST_P(NewestFirstTest, RowsOfOneSecondComeLatestFirst) {
    const NewestFirstCase& c = GetParam();
    for (const json& arguments : c.saved) {
        library.commands().value(c.save, arguments);
    }
    std::vector<std::int64_t> ids;
    for (const json& row : library.commands().value(c.list, c.list_arguments)) {
        ids.push_back(row["id"].get<std::int64_t>());
    }
    // The rows get ids 1, 2 and 3 in the order they are saved, so the reverse is latest first.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));
}

// Each entry of a case has its own chapter or verse. For reading progress this matters, because
// saving the same place again would update its row and leave fewer than three. The limit of 10 is
// above three, so it cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    Lists, NewestFirstTest,
    ::testing::Values(NewestFirstCase{"save_reading_progress",
                                      {{{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 32}},
                                       {{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 33}},
                                       {{"volumeAbbr", "BOOK OF MORMON"}, {"bookTitle", "Alma"}, {"chapter", 34}}},
                                      "get_reading_progress",
                                      json::object()},
                      NewestFirstCase{"add_highlight",
                                      {{{"verseId", 1}, {"color", "gold"}},
                                       {{"verseId", 2}, {"color", "rose"}},
                                       {{"verseId", 3}, {"color", "sky"}}},
                                      "get_all_highlights",
                                      {{"limit", 10}}},
                      NewestFirstCase{"add_note",
                                      {{{"verseId", 1}, {"text", "first"}},
                                       {{"verseId", 2}, {"text", "second"}},
                                       {{"verseId", 3}, {"text", "third"}}},
                                      "get_all_notes",
                                      {{"limit", 10}}}));

}  // namespace
}  // namespace lectaria
