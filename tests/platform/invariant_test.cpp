#include "platform/invariant.h"

#include <gtest/gtest.h>

namespace lectaria {
namespace {

// The test build keeps the checks: a broken invariant ends the process there.
TEST(InvariantDeathTest, FalseConditionAbortsNamingIt) {
    EXPECT_DEATH(LECTARIA_ASSERT(1 + 1 == 3), "invariant failed: 1 \\+ 1 == 3");
}

TEST(InvariantDeathTest, SecondUserAtOnceIsCaught) {
    ExclusiveUse use;
    { const auto first = use.enter(); }
    const auto again = use.enter();  // one after the other is fine
    EXPECT_DEATH(static_cast<void>(use.enter()), "invariant failed");
}

}  // namespace
}  // namespace lectaria
