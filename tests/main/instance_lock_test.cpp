#include "main/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(InstanceLock, OnlyOneHolderPerDataFolderUntilItIsReleased) {
    TempFolder folder;
    const std::string data = (folder / "data" / "org.lectaria.Lectaria").string();
    {
        auto first = InstanceLock::acquire(data);
        ASSERT_TRUE(first) << first.error().text;
        const auto second = InstanceLock::acquire(data);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().text, kAlreadyRunningText);

        TempFolder other;
        EXPECT_TRUE(InstanceLock::acquire(other.path().string()));
    }
    EXPECT_TRUE(InstanceLock::acquire(data));
}

// Whatever lies where the lock file belongs, the first start holds a lock and
// a second beside it is refused: never two programs on one data folder.
TEST(InstanceLock, SomethingElseInPlaceOfTheLockFileNeverLetsTwoRun) {
    const struct {
        const char* what;
        std::function<void(const fs::path& lock)> plant;
    } cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directories(lock / "inside"); }},
        {"a read-only file",
         [](const fs::path& lock) {
             testing::write_file(lock, "");
             fs::permissions(lock, fs::perms::owner_read);
         }},
        {"a FIFO", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"a link to nowhere", [](const fs::path& lock) { fs::create_symlink("/nowhere/lock", lock); }},
        {"a link to a file",
         [](const fs::path& lock) {
             testing::write_file(lock.parent_path() / "elsewhere", "");
             fs::create_symlink(lock.parent_path() / "elsewhere", lock);
         }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const fs::path data = folder / "data";
        fs::create_directories(data);
        c.plant(data / "lectaria.lock");
        const auto first = InstanceLock::acquire(data.string());
        ASSERT_TRUE(first) << c.what << ": " << first.error().text;
        const auto second = InstanceLock::acquire(data.string());
        ASSERT_FALSE(second) << c.what;
        EXPECT_EQ(second.error().text, kAlreadyRunningText) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "lectaria.lock"))) << c.what;
    }
}

TEST(InstanceLock, WhereNoLockCanBeMadeTheStartIsRefusedNamingTheFile) {
    TempFolder folder;
    testing::write_file(folder / "not-a-folder", "x");
    const auto lock = InstanceLock::acquire((folder / "not-a-folder").string());
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().text.find((folder / "not-a-folder").string()), std::string::npos) << lock.error().text;

    if (::geteuid() == 0) {
        return;  // permission bits deny root nothing
    }
    const fs::path data = folder / "closed";
    fs::create_directories(data);
    testing::write_file(data / "lectaria.lock", "");
    fs::permissions(data / "lectaria.lock", fs::perms::none);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    const auto refused = InstanceLock::acquire(data.string());
    fs::permissions(data, fs::perms::owner_all);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("Cannot lock " + (data / "lectaria.lock").string()), std::string::npos)
        << refused.error().text;
}

}  // namespace
}  // namespace lectaria
