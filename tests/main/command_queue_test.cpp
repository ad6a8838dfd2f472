#include "main/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lectaria {
namespace {

TEST(CommandQueue, RunsJobsOneAtATimeInArrivalOrderOnItsOwnThread) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> last;
    {
        CommandQueue queue;
        for (int job = 0; job < 50; ++job) {
            queue.push([&, job] {
                order.push_back(job);
                threads.push_back(std::this_thread::get_id());
                if (job == 49) {
                    last.set_value();
                }
            });
        }
        last.get_future().wait();
    }
    ASSERT_EQ(order.size(), 50u);
    for (int job = 0; job < 50; ++job) {
        EXPECT_EQ(order[job], job);
        EXPECT_EQ(threads[job], threads[0]);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(CommandQueue, StopWaitsForTheRunningJobAndDropsTheRest) {
    CommandQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> finished{false};
    std::atomic<int> later_runs{0};
    std::promise<void> dropped;
    // Signals when the queue lets go of the waiting job, that is once stop() has begun.
    auto drop_signal = std::shared_ptr<void>(nullptr, [&](void*) { dropped.set_value(); });
    queue.push([&] {
        started.set_value();
        release.get_future().wait();
        finished = true;
    });
    queue.push([&, drop_signal] { ++later_runs; });
    drop_signal.reset();
    started.get_future().wait();
    std::thread releaser([&] {
        dropped.get_future().wait();
        release.set_value();
    });
    queue.stop();
    releaser.join();
    EXPECT_TRUE(finished);
    queue.push([&] { ++later_runs; });
    EXPECT_EQ(later_runs, 0);
}

TEST(CommandQueue, AThrowingJobDoesNotStopTheNext) {
    std::promise<void> next_ran;
    CommandQueue queue;
    queue.push([] { throw std::runtime_error("boom"); });
    queue.push([&] { next_ran.set_value(); });
    next_ran.get_future().wait();
}

}  // namespace
}  // namespace lectaria
