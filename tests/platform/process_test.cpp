#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace lectaria {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

bool is_zombie_or_gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return true;
    }
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    return field == "Z";
}

bool reaped(int pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(Process, CapturesStdoutAndStderrTogetherLineByLine) {
    auto child = Process::start({{"sh", "-c", "echo one; echo two >&2; printf three"}, {}, true, false});
    ASSERT_TRUE(child) << child.error().text;
    EXPECT_EQ(child->read_line(), "one");
    EXPECT_EQ(child->read_line(), "two");
    EXPECT_EQ(child->read_line(), "three");
    EXPECT_EQ(child->read_line(), std::nullopt);
    EXPECT_TRUE(child->wait().success());
}

TEST(Process, LargeInterleavedOutputDoesNotDeadlock) {
    auto result = run_process(
        {{"sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; exit 3"},
         {},
         true,
         false});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status.code, 3);
    EXPECT_NE(result->output.find("err19999"), std::string::npos);
}

TEST(Process, CommunicateKeepsStandardErrorApartWithoutDeadlock) {
    ProcessOptions options;
    options.argv = {"sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; exit 4"};
    options.separate_error = true;
    auto child = Process::start(options);
    ASSERT_TRUE(child);
    const auto finished = child->communicate();
    ASSERT_TRUE(finished) << finished.error().text;
    EXPECT_EQ(finished->status.code, 4);
    EXPECT_EQ(finished->output.find("err"), std::string::npos);
    EXPECT_EQ(finished->error.find("out"), std::string::npos);
    EXPECT_NE(finished->output.find("out19999\n"), std::string::npos);
    EXPECT_NE(finished->error.find("err19999\n"), std::string::npos);
}

TEST(Process, PassesEnvironmentAndArgumentsVerbatim) {
    auto result = run_process({{"sh", "-c", "printf '%s|%s' \"$LECTARIA_X\" \"$1\"", "sh", "a b; $(echo injected)"},
                               {{"LECTARIA_X", "value"}},
                               true,
                               false});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "value|a b; $(echo injected)");
}

TEST(Process, MissingProgramFailsToStart) {
    auto child = Process::start({{"lectaria-no-such-program"}, {}, true, false});
    EXPECT_FALSE(child);
}

TEST(Process, WaitForTimesOutThenKillReapsTheChild) {
    auto child = Process::start({{"sleep", "30"}, {}, false, false});
    ASSERT_TRUE(child);
    const int pid = child->pid();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(child->poll(), std::nullopt);
    EXPECT_EQ(child->wait_for(50ms), std::nullopt);
    child->kill();
    auto status = child->wait_for(5s);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited_normally);
    EXPECT_EQ(status->signal, SIGKILL);
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
}

TEST(Process, DroppedHandleLeavesChildRunningAndItIsReapedLater) {
    int pid = 0;
    {
        auto child = Process::start({{"sh", "-c", "sleep 0.2"}, {}, false, false});
        ASSERT_TRUE(child);
        pid = child->pid();
    }
    EXPECT_FALSE(is_zombie_or_gone(pid));
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
}

TEST(Process, BoundedReadsEndAtTheirLimit) {
    const auto output = [](const std::string& script, std::size_t limit) {
        auto child = Process::start({{"sh", "-c", script}, {}, true, false});
        EXPECT_TRUE(child);
        auto read = child->read_output_within(limit);
        child->kill();
        child->wait();
        return read;
    };
    EXPECT_EQ(output("printf abc", 3), "abc");
    EXPECT_EQ(output("printf abc", 2), std::nullopt);
    EXPECT_EQ(output("true", 0), "");
    EXPECT_EQ(output("head -c 1000000 /dev/zero", 1000000)->size(), 1000000u);
    EXPECT_EQ(output("head -c 1000000 /dev/zero", 999999), std::nullopt);
    // A writer that never stops is left once the limit has passed.
    EXPECT_EQ(output("cat /dev/zero", 300000), std::nullopt);

    const auto lines = [](std::size_t limit) {
        auto child =
            Process::start({{"sh", "-c", "printf 'one\\r\\nt\\rwo\\n%s\\nlast' $(head -c 5000 /dev/zero | tr '\\0' x)"},
                            {},
                            true,
                            false});
        EXPECT_TRUE(child);
        std::vector<std::string> read;
        for (;;) {
            auto line = child->read_line_within(limit);
            if (!line) {
                read.push_back("(too long)");
                break;
            }
            if (!*line) {
                break;
            }
            read.push_back(**line);
        }
        child->kill();
        child->wait();
        return read;
    };
    const std::string long_line(5000, 'x');
    EXPECT_EQ(lines(5000), (std::vector<std::string>{"one", "t\rwo", long_line, "last"}));
    EXPECT_EQ(lines(4999), (std::vector<std::string>{"one", "t\rwo", "(too long)"}));
}

}  // namespace
}  // namespace lectaria
