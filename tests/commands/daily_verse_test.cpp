/*
 * Fixes the time zone and SQLite's clock, then checks which verse daily_verse picks. The choice
 * changes at local noon and walks through a list of references, returning to the first after the
 * last.
 */
#include <gtest/gtest.h>

#include "support/command_harness.h"
#include "support/content_fixture.h"
#include "support/fixed_clock.h"

namespace lectaria {
namespace {

using testing::CommandHarness;
using testing::TempFolder;

struct DayCase {
    const char* name;
    const char* zone;
    std::int64_t unix_seconds;
    const char* reference;  // nullptr: the picked verse is not in the fixture
};

// 2025-01-01 17:00:00 UTC is noon in EST5.
constexpr std::int64_t kNewYearNoonEst = 1735750800;
constexpr std::int64_t kDay = 86400;

class DailyVerse : public ::testing::TestWithParam<DayCase> {};

TEST_P(DailyVerse, ChangesAtLocalNoon) {
    const auto& c = GetParam();
    // Zone and clock are set before the library is made, so the command runs under the case's own
    // time.
    testing::ScopedTimeZone zone(c.zone);
    testing::FixedSqliteClock clock(c.unix_seconds);
    TempFolder folder;
    CommandHarness h(testing::make_library_fixture(folder));
    if (c.reference == nullptr) {
        EXPECT_EQ(h.error("daily_verse"), "Query returned no rows");
    } else {
        EXPECT_EQ(h.value("daily_verse")["reference"], c.reference);
    }
}

// One second before the second noon still gives the verse of the first, Psalms 46:1. The next span
// picks a verse the fixture lacks, which is an error and not a skip to another entry. Three days
// after the first noon the list starts over at John 3:16.
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyVerse,
    ::testing::Values(DayCase{"BeforeNoonNewYear", "EST5", kNewYearNoonEst - 1, "Matthew 5:16"},
                      DayCase{"AtNoonNewYear", "EST5", kNewYearNoonEst, "Psalms 46:1"},
                      DayCase{"SameSpanNextMorning", "EST5", kNewYearNoonEst + kDay - 1, "Psalms 46:1"},
                      DayCase{"ReferenceMissing", "EST5", kNewYearNoonEst + kDay, nullptr},
                      DayCase{"LastEntry", "EST5", kNewYearNoonEst + 3 * kDay - 1, "3 Nephi 11:11"},
                      DayCase{"WrapsToFirst", "EST5", kNewYearNoonEst + 3 * kDay, "John 3:16"},
                      // The same instant is already afternoon in UTC.
                      DayCase{"LocalZoneCounts", "UTC0", kNewYearNoonEst - 1, "Psalms 46:1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectaria
