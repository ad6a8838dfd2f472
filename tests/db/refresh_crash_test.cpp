// Refreshing starts that die: the developer tool lectaria-ipc starts as the
// program does, in a process of its own, and is killed with SIGKILL at every
// named step of a refresh (test builds stop themselves there, see
// db/fault_point.h) and at random moments. Afterwards the working copy holds
// every row the user stored, with its id, and a clean start completes the
// refresh.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "support/data_folder_test.h"
#include "support/fixture_database.h"
#include "support/ipc_tool.h"
#include "support/study_data.h"
#include "support/study_fixture.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::IpcToolRun;
using testing::user_rows;

class RefreshCrashTest : public testing::DataFolderTest {
protected:
    IpcToolRun start(const std::map<std::string, std::string>& environment = {}, const std::string& requests = "",
                     std::optional<std::chrono::microseconds> kill_after = std::nullopt) {
        return start_ipc_tool({environment, requests, kill_after});
    }

    // A shipped file newer than the working copy, so the next start refreshes.
    void make_shipped_newer(std::chrono::seconds later = std::chrono::hours(1)) {
        fs::last_write_time(shipped(), fs::last_write_time(working()) + later);
    }

    // A first start on a shipped library, study data written by the commands,
    // then a verse the next version of the library adds.
    void start_with_study_data_and_a_new_shipped_verse() {
        fs::create_directories(shipped().parent_path());
        testing::make_study_database(shipped());
        ASSERT_TRUE(start().status.success());
        {
            testing::CommandHarness commands(working());
            testing::add_study_data(commands);
        }
        auto shipped_file = testing::open_or_fail(shipped());
        testing::exec_or_fail(shipped_file,
                              "INSERT INTO verses (chapter_id, volume_id, verse_number, text)"
                              " VALUES (2, 1, 2, 'new in this version')");
    }

    std::int64_t verses() {
        auto connection = testing::open_or_fail(working());
        return testing::integer_or_fail(connection, "SELECT COUNT(*) AS n FROM verses");
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos || name == "lectaria.db.userdata") {
                names.push_back(name);
            }
        }
        return names;
    }
};

// Each case: the steps at which successive starts are killed.
class KilledAtANamedStep : public RefreshCrashTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(KilledAtANamedStep, LosesNothingAndTheNextStartCompletesTheRefresh) {
#ifndef LECTARIA_FAULT_POINTS
    GTEST_SKIP() << "the named steps exist in test builds only (-DLECTARIA_TEST_BUILD=ON)";
#endif
    start_with_study_data_and_a_new_shipped_verse();
    testing::add_note_left_in_log(working(), "only in the log");
    const json before = user_rows(working());
    make_shipped_newer();

    for (const auto& step : GetParam()) {
        SCOPED_TRACE(step);
        const auto killed = start({{"LECTARIA_FAULT_STEP", step}});
        ASSERT_FALSE(killed.status.exited_normally) << killed.stderr_text;
        ASSERT_EQ(killed.status.signal, SIGKILL);
        // The working copy is the old one or the new one, with every row either way.
        EXPECT_EQ(user_rows(working()), before);
        EXPECT_TRUE(verses() == 7 || verses() == 8) << verses();
    }

    const auto clean = start();
    ASSERT_TRUE(clean.status.success()) << clean.stderr_text;
    EXPECT_NE(clean.stderr_text.find("[db] Database opened with 8 verses\n"), std::string::npos) << clean.stderr_text;
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_TRUE(leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, KilledAtANamedStep,
    ::testing::Values(std::vector<std::string>{"shipped-copied"}, std::vector<std::string>{"old-copy-opened"},
                      std::vector<std::string>{"backup-written"}, std::vector<std::string>{"userdata-written"},
                      std::vector<std::string>{"fresh-copy-migrated"}, std::vector<std::string>{"user-data-restored"},
                      std::vector<std::string>{"fresh-copy-complete"},
                      std::vector<std::string>{"working-copy-replaced"},
                      std::vector<std::string>{"userdata-written", "leftover-restored"},
                      std::vector<std::string>{"working-copy-replaced", "leftover-restored"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
        std::string name;
        for (const auto& step : info.param) {
            for (char c : step) {
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            }
            name += "_then_";
        }
        return name.substr(0, name.size() - 6);
    });

// A refresh killed once it has opened the old copy, which writes to it: the
// shipped file, newer than the working copy by less than the time since, is
// still taken at the next start.
class KilledAfterTheOldCopyIsOpened : public RefreshCrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledAfterTheOldCopyIsOpened, TheNextStartRefreshes) {
#ifndef LECTARIA_FAULT_POINTS
    GTEST_SKIP() << "the named steps exist in test builds only (-DLECTARIA_TEST_BUILD=ON)";
#endif
    start_with_study_data_and_a_new_shipped_verse();
    const json before = user_rows(working());
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(working(), now - std::chrono::hours(2));
    fs::last_write_time(shipped(), now - std::chrono::hours(1));

    const auto killed = start({{"LECTARIA_FAULT_STEP", GetParam()}});
    ASSERT_EQ(killed.status.signal, SIGKILL) << killed.stderr_text;
    const auto next = start();
    ASSERT_TRUE(next.status.success()) << next.stderr_text;
    EXPECT_NE(next.stderr_text.find("[db] Bundled DB is newer than cached, will update\n"), std::string::npos)
        << next.stderr_text;
    EXPECT_EQ(verses(), 8);
    EXPECT_EQ(user_rows(working()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledAfterTheOldCopyIsOpened,
                         ::testing::Values("old-copy-opened", "backup-written", "userdata-written"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Starts that refresh the shipped library, each sent two writes at once and
// killed at a random moment: some while they refresh, some after they have
// answered. Every write that was answered is there at the end, with its id.
TEST_F(RefreshCrashTest, RandomKillsDuringRefreshingStartsLoseNoAnsweredWrite) {
    fs::create_directories(shipped().parent_path());
    fs::copy_file(LECTARIA_SHIPPED_DB, shipped());
    ASSERT_TRUE(start().status.success());
    // Kills are spread over one and a half times what a refreshing start takes here.
    make_shipped_newer();
    const auto timed_start = std::chrono::steady_clock::now();
    const auto timed = start({}, "{\"cmd\": \"add_note\", \"args\": {\"verseId\": 1, \"text\": \"first\"}}\n");
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed_start) * 3 / 2;
    ASSERT_TRUE(timed.status.success()) << timed.stderr_text;
    ASSERT_EQ(timed.answers.size(), 1u);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::int64_t> moment(0, span.count());

    std::map<std::int64_t, std::string> answered = {{timed.answers[0]["ok"]["id"].get<std::int64_t>(), "first"}};
    int killed_before_answer = 0;
    constexpr int kStarts = 40;
    for (int run = 0; run < kStarts; ++run) {
        make_shipped_newer(std::chrono::hours(1) + std::chrono::seconds(run));
        const std::string note = "note " + std::to_string(run);
        const std::string requests =
            "{\"cmd\": \"add_note\", \"args\": {\"verseId\": " + std::to_string(run + 2) + ", \"text\": \"" + note +
            "\"}}\n{\"cmd\": \"add_note\", \"args\": {\"verseId\": 3, \"text\": \"" + note + " again\"}}\n";
        const auto killed = start({}, requests, std::chrono::microseconds(moment(random)));
        if (killed.answers.empty()) {
            ++killed_before_answer;
        }
        for (std::size_t i = 0; i < killed.answers.size(); ++i) {
            ASSERT_TRUE(killed.answers[i].contains("ok")) << killed.answers[i].dump() << killed.stderr_text;
            answered[killed.answers[i]["ok"]["id"].get<std::int64_t>()] = i == 0 ? note : note + " again";
        }
    }
    std::cout << "[ random kills ] " << killed_before_answer << " of " << kStarts
              << " starts were killed before they answered\n";

    ASSERT_TRUE(start().status.success());
    const json rows = user_rows(working());
    std::map<std::int64_t, std::string> stored;
    for (const auto& row : rows["notes"]) {
        stored[row["id"].get<std::int64_t>()] = row["text"].get<std::string>();
    }
    for (const auto& [id, text] : answered) {
        EXPECT_EQ(stored[id], text) << "note " << id;
    }
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace lectaria
