#include "main/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace lectaria {
namespace {

using testing::TempFolder;

TEST(InstanceLock, OnlyOneHolderPerDataFolderUntilItIsReleased) {
    TempFolder folder;
    const std::string data = (folder / "data" / "org.lectaria.Lectaria").string();
    {
        auto first = InstanceLock::acquire(data);
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(first->held());
        EXPECT_FALSE(InstanceLock::acquire(data).has_value());

        TempFolder other;
        EXPECT_TRUE(InstanceLock::acquire(other.path().string()).has_value());
    }
    auto again = InstanceLock::acquire(data);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->held());
}

TEST(InstanceLock, AFolderThatCannotHoldALockGivesAnUnheldLock) {
    TempFolder folder;
    testing::write_file(folder / "not-a-folder", "x");
    auto lock = InstanceLock::acquire((folder / "not-a-folder").string());
    ASSERT_TRUE(lock.has_value());
    EXPECT_FALSE(lock->held());
}

}  // namespace
}  // namespace lectaria
