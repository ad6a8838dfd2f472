/*
 * Runs real shell commands as children on Linux and checks what comes back: output whole, by line
 * or up to a limit, exit codes, signals and time limits. Where a process should have ended, its
 * pid is looked up under /proc, because the handle may be gone or may belong to its parent only.
 * Scripts that start a grandchild print its pid as their first line, so a test reads that line
 * before anything else. The last test runs the program's end in a separate process and judges it
 * by its exit code.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_end.h"
#include "support/eventually.h"

namespace lectaria {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// The third field of the stat file is the state, so "123 (sh) Z 1" leaves "Z" in the variable
// after three reads. This holds for command names without spaces, such as sh and sleep; a space
// would shift the fields.
bool is_zombie_or_gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        // A pid without a stat file has already been collected by its parent.
        return true;
    }
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    return field == "Z";
}

// Stricter than is_zombie_or_gone: a zombie keeps its /proc entry until its parent has waited for
// it.
bool reaped(int pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(Process, CapturesStdoutAndStderrTogetherLineByLine) {
    auto child = Process::start({.argv = {"sh", "-c", "echo one; echo two >&2; printf three"}});
    ASSERT_TRUE(child) << child.error().text;
    EXPECT_EQ(child->read_line(), "one");
    EXPECT_EQ(child->read_line(), "two");
    // The last line has no line feed and is still returned; only the read after it reports the end
    // of output.
    EXPECT_EQ(child->read_line(), "three");
    EXPECT_EQ(child->read_line(), std::nullopt);
    EXPECT_TRUE(child->wait().success());
}

TEST(Process, LargeInterleavedOutputDoesNotDeadlock) {
    // Each stream carries about 169 kB, more than a Linux pipe holds by default (64 KiB). Unless
    // the output is drained while the child runs, the child blocks in a write and never reaches
    // exit 3.
    auto result = run_process(
        {.argv = {"sh", "-c", "i=0; while [ $i -lt 20000 ]; do echo out$i; echo err$i >&2; i=$((i+1)); done; exit 3"}});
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
    // With two pipes, both have to be drained together. Reading standard output to its end first
    // would leave the child stuck on a full error pipe, and that end would never come.
    const auto finished = child->communicate();
    ASSERT_TRUE(finished) << finished.error().text;
    EXPECT_EQ(finished->status.code, 4);
    EXPECT_EQ(finished->output.find("err"), std::string::npos);
    EXPECT_EQ(finished->error.find("out"), std::string::npos);
    EXPECT_NE(finished->output.find("out19999\n"), std::string::npos);
    EXPECT_NE(finished->error.find("err19999\n"), std::string::npos);
}

TEST(Process, PassesEnvironmentAndArgumentsVerbatim) {
    // After the script, sh takes the next argument as $0 and the one after it as $1. Had the
    // arguments been joined into one command line, the semicolon and the $(...) would have been
    // acted on instead of printed.
    auto result =
        run_process({.argv = {"sh", "-c", "printf '%s|%s' \"$LECTARIA_X\" \"$1\"", "sh", "a b; $(echo injected)"},
                     .environment = {{"LECTARIA_X", "value"}}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, "value|a b; $(echo injected)");
}

TEST(Process, MissingProgramFailsToStart) {
    // The failure has to show in the result of start itself, not later as an exit code of the
    // child.
    auto child = Process::start({.argv = {"lectaria-no-such-program"}});
    EXPECT_FALSE(child);
}

TEST(Process, WaitForTimesOutThenKillReapsTheChild) {
    auto child = Process::start({.argv = {"sleep", "30"}, .capture_output = false});
    ASSERT_TRUE(child);
    const int pid = child->pid();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(child->poll(), std::nullopt);
    EXPECT_EQ(child->wait_for(50ms), std::nullopt);
    child->kill();
    // Five seconds is far below the 30 the sleep would take, so a status here can only come from
    // the kill.
    auto status = child->wait_for(5s);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited_normally);
    EXPECT_EQ(status->signal, SIGKILL);
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
}

TEST(Process, DroppedHandleLeavesChildRunningAndItIsReapedLater) {
    // Declared outside the block because the pid is still needed once the handle has been
    // destroyed.
    int pid = 0;
    {
        auto child = Process::start({.argv = {"sh", "-c", "sleep 0.2"}, .capture_output = false});
        ASSERT_TRUE(child);
        pid = child->pid();
    }
    // The child sleeps 0.2 seconds, so it should still be alive here. A destructor that killed the
    // child or waited for it would fail this line.
    EXPECT_FALSE(is_zombie_or_gone(pid));
    EXPECT_TRUE(eventually([&] { return reaped(pid); }));
}

TEST(Process, BoundedReadsEndAtTheirLimit) {
    const auto output = [](const std::string& script, std::size_t limit) {
        auto child = Process::start({.argv = {"sh", "-c", script}});
        EXPECT_TRUE(child);
        auto read = child->read_output_within(limit);
        // The kill comes before the wait because a writer such as cat /dev/zero does not end by
        // itself.
        child->kill();
        child->wait();
        return read;
    };
    // The limit is inclusive: three bytes pass a limit of 3, while a limit of 2 gives no value at
    // all rather than a shortened text.
    EXPECT_EQ(output("printf abc", 3), "abc");
    EXPECT_EQ(output("printf abc", 2), std::nullopt);
    EXPECT_EQ(output("true", 0), "");
    EXPECT_EQ(output("head -c 1000000 /dev/zero", 1000000)->size(), 1000000u);
    EXPECT_EQ(output("head -c 1000000 /dev/zero", 999999), std::nullopt);
    // A writer that never stops is left once the limit has passed.
    EXPECT_EQ(output("cat /dev/zero", 300000), std::nullopt);

    const auto lines = [](std::size_t limit) {
        auto child = Process::start(
            {.argv = {"sh", "-c", "printf 'one\\r\\nt\\rwo\\n%s\\nlast' $(head -c 5000 /dev/zero | tr '\\0' x)"}});
        EXPECT_TRUE(child);
        std::vector<std::string> read;
        for (;;) {
            auto line = child->read_line_within(limit);
            // The result has two layers: an empty outer one means the line broke the limit, an
            // empty inner one means the output has ended.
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
    // One byte less than the 5000 x's turns the third line into "(too long)", and the loop stops
    // there, so "last" is not read.
    EXPECT_EQ(lines(4999), (std::vector<std::string>{"one", "t\rwo", "(too long)"}));
}

// A line past the limit is stepped over to its line feed and the next is read;
// the carriage return before a line feed is no part of the line.
TEST(Process, AnOverLongLineIsSkippedAndReadingGoesOn) {
    auto child = Process::start(
        {.argv = {
             "sh", "-c",
             "printf 'xxxxxxxx\\r\\nyyyyyyyyy\\nzzzzzzzz\\r\\r\\nnext\\n'; head -c 100000 /dev/zero | tr '\\0' w"}});
    ASSERT_TRUE(child);
    std::vector<std::string> read;
    for (;;) {
        auto line = child->read_line_within(8);
        // Only the end of output leaves the loop; an over-long line is recorded and the next call
        // carries on behind it.
        if (line && !*line) {
            break;
        }
        read.push_back(line ? **line : "(skipped)");
    }
    EXPECT_TRUE(child->wait().success());
    // With a limit of 8, eight x's fit because their carriage return is not counted, and nine y's
    // do not. Eight z's with two carriage returns lose just one and count as nine. The 100000 w's
    // have no line feed and are skipped up to the end of output.
    EXPECT_EQ(read, (std::vector<std::string>{"xxxxxxxx", "(skipped)", "(skipped)", "next", "(skipped)"}));
}

// A process that left the child's group, as a daemon does, keeps the pipe open
// after the time limit has ended the child: the bounded reads end all the same.
TEST(Process, BoundedReadsEndAtTheTimeLimitWhateverHoldsThePipe) {
    const std::vector<std::pair<const char*, std::function<void(Process&)>>> reads = {
        {"read_output_within", [](Process& child) { EXPECT_TRUE(child.read_output_within(1000)); }},
        {"read_line_within", [](Process& child) { EXPECT_TRUE(child.read_line_within(1000)); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // setsid puts the inner shell into a new session, out of reach of a kill sent to the
        // child's group. It prints its own pid, and exec keeps that pid for the sleep. The outer
        // shell waits, so it is still there when the limit strikes.
        ProcessOptions options{.argv = {"sh", "-c", "setsid sh -c 'echo $$; exec sleep 600' & wait"}};
        options.time_limit = 300ms;
        auto child = Process::start(options);
        ASSERT_TRUE(child);
        const auto first = child->read_line_within(100);
        ASSERT_TRUE(first && *first);
        // Kept so that the loop can end this process itself; otherwise it would sleep on for 600
        // seconds.
        const int outside = std::stoi(**first);
        const auto started = std::chrono::steady_clock::now();
        read(*child);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_EQ(child->wait().signal, SIGKILL);
        ::kill(outside, SIGKILL);
    }
}

// A child that hangs, and a grandchild of it that holds its output open too.
ProcessOptions hanging_for(std::chrono::milliseconds limit) {
    // The $! is the pid of the background sleep, which makes it the first line of output. The wait
    // keeps the shell alive until the limit ends it.
    ProcessOptions options{.argv = {"sh", "-c", "sleep 600 & echo $!; wait"}};
    options.time_limit = limit;
    return options;
}

TEST(Process, ATimeLimitEndsTheChildWithWhatItStartedWhereverItIsWaitedFor) {
    // The message is built from the program's name, argv[0], and the limit in milliseconds.
    const std::string stopped = "sh did not end within 300 milliseconds and was stopped";
    const std::vector<std::pair<const char*, std::function<void(Process&)>>> waits = {
        {"communicate",
         [&](Process& child) {
             const auto result = child.communicate();
             ASSERT_FALSE(result);
             EXPECT_EQ(result.error().text, stopped);
         }},
        {"read_line", [](Process& child) { EXPECT_EQ(child.read_line(), std::nullopt); }},
        {"wait", [](Process& child) { EXPECT_EQ(child.wait().signal, SIGKILL); }},
    };
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        auto child = Process::start(hanging_for(300ms));
        ASSERT_TRUE(child);
        const int grandchild = std::stoi(child->read_line().value());
        const auto started = std::chrono::steady_clock::now();
        wait(*child);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        // With its parent dead, the grandchild passes to another process, which may be slow to
        // collect it, so a zombie counts as ended too.
        EXPECT_TRUE(eventually([&] { return is_zombie_or_gone(grandchild); }));
    }
    const auto result = run_process(hanging_for(2500ms));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, "sh did not end within 2500 milliseconds and was stopped");
    // A child that ends in time is untouched by its limit.
    ProcessOptions quick{.argv = {"sh", "-c", "echo done"}};
    quick.time_limit = 5s;
    const auto finished = run_process(quick);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->output, "done\n");
}

// The program's end as the ending thread sees it; exits with 0 when all holds.
[[noreturn]] void end_the_program_with_children() {
    auto worker = Process::start(hanging_for(600s));
    ProcessOptions engine_options{.argv = {"sleep", "600"}, .capture_output = false};
    engine_options.outlives_program = true;
    auto engine = Process::start(engine_options);
    // Reading the pid also makes sure that the grandchild exists before the end is announced.
    const int grandchild = std::stoi(worker->read_line().value());
    const auto asked = std::chrono::steady_clock::now();
    std::future<bool> cut_short = std::async(std::launch::async, [] { return !pause_unless_ending(600s); });
    // Gives the other thread time to enter its pause, so that the announcement has to interrupt a
    // pause already under way.
    std::this_thread::sleep_for(100ms);
    announce_program_end();
    const bool all_reaped = end_live_children(2s);
    const bool worker_killed =
        worker->wait().signal == SIGKILL && eventually([&] { return is_zombie_or_gone(grandchild); });
    const bool engine_spared = !engine->poll().has_value();
    // The get blocks until the pause has returned, so the time is measured after it: well under 10
    // seconds instead of the 600 asked for.
    const bool paused_cut_short = cut_short.get() && std::chrono::steady_clock::now() - asked < 10s;
    // Started from a second thread on purpose: after the announcement other threads are refused,
    // while the announcing thread can still run a child, as the next check shows.
    const bool others_refused = std::async(std::launch::async, [] {
                                    return !Process::start({.argv = {"true"}, .capture_output = false});
                                }).get();
    const bool own_started = static_cast<bool>(run_process({.argv = {"true"}, .capture_output = false}));
    // The engine was spared above, so it has to be ended by hand or it would outlive this process.
    engine->kill();
    std::exit(all_reaped && worker_killed && engine_spared && paused_cut_short && others_refused && own_started ? 0
                                                                                                                : 1);
}

// In a process of its own: the program's end is announced once for good.
TEST(ProcessDeathTest, TheProgramsEndKillsEveryChildButTheEngineAndStartsNoMoreButItsOwn) {
    // In this style GoogleTest runs the test binary again for the death test instead of only
    // forking, which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(end_the_program_with_children(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lectaria
