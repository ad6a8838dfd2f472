/*
 * Pins down the queue's promises: jobs run one at a time in order on a thread of the queue's own,
 * a throwing job does not end it, and stopping drops jobs that have not begun. The tests steer the
 * queue's thread with promises instead of sleeps, so each stop happens while a known job is
 * running.
 */
#include "main/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace lectaria {
namespace {

using namespace std::chrono_literals;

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
        // Waits inside the scope, since a queue that is stopped drops its waiting jobs and some of
        // the 50 might not run.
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
    // Set by the deleter of drop_signal, which a shared_ptr runs even when it holds a null
    // pointer.
    std::promise<void> dropped;
    // Signals when the queue lets go of the waiting job, that is once stop() has begun.
    auto drop_signal = std::shared_ptr<void>(nullptr, [&](void*) { dropped.set_value(); });
    queue.push([&] {
        started.set_value();
        release.get_future().wait();
        finished = true;
    });
    queue.push([&, drop_signal] { ++later_runs; });
    // Leaves the queued job with the last reference, so the deleter runs when the queue destroys
    // that job.
    drop_signal.reset();
    started.get_future().wait();
    // stop() blocks until the first job ends, so another thread has to release it.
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
    ASSERT_EQ(next_ran.get_future().wait_for(testing::slowed(10s)), std::future_status::ready);
}

// The queue goes (the program ends) while a job still runs: the job goes on
// and its thread ends later without touching the destroyed queue.
TEST(CommandQueue, StopWithinLetsAJobThatOverrunsGoOnAlone) {
    std::promise<void> started;
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    {
        CommandQueue queue;
        // This job outlives the block, so it owns what it uses after the stop; started is held by
        // reference but touched only before the wait below returns.
        queue.push([&started, released = release->get_future().share(), finished] {
            started.set_value();
            released.wait();
            finished->set_value();
        });
        queue.push([] { ADD_FAILURE() << "a waiting job ran after the stop"; });
        started.get_future().wait();
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(queue.stop_within(100ms));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    }
    release->set_value();
    EXPECT_EQ(finished->get_future().wait_for(testing::slowed(10s)), std::future_status::ready);
}

}  // namespace
}  // namespace lectaria
