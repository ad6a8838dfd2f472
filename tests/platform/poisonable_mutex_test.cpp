/*
 * Checks that a mutex whose holder is left by an exception refuses later locks with an error, and
 * that other exceptions do it no harm. What counts is whether the lock is released by unwinding,
 * on whichever thread.
 */
#include "platform/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace lectaria {
namespace {

TEST(PoisonableMutex, ExceptionWhileHeldPoisonsEveryLaterLock) {
    PoisonableMutex<int> guarded(1);
    try {
        auto lock = guarded.lock();
        ASSERT_TRUE(lock);
        **lock = 2;
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    // Asked twice, since a refused attempt must not clear the poison.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto again = guarded.lock();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().text, "poisoned lock: another task failed inside");
    }
}

TEST(PoisonableMutex, ExceptionOnAnotherThreadPoisonsToo) {
    PoisonableMutex<int> guarded(0);
    // The exception is caught within the thread, as one leaving it would end the process.
    std::thread([&] {
        try {
            auto lock = guarded.lock();
            throw std::logic_error("fails inside");
        } catch (...) {
        }
    }).join();
    EXPECT_FALSE(guarded.lock());
}

TEST(PoisonableMutex, NormalReleaseAndCaughtInsideDoNotPoison) {
    PoisonableMutex<int> guarded(0);
    {
        auto lock = guarded.lock();
        try {
            throw std::runtime_error("handled inside");
        } catch (...) {
        }
    }
    try {
        throw std::runtime_error("already unwinding before the lock");
    } catch (...) {
        auto lock = guarded.lock();  // taken and released inside a handler
        ASSERT_TRUE(lock);
    }
    EXPECT_TRUE(guarded.lock());
}

}  // namespace
}  // namespace lectaria
