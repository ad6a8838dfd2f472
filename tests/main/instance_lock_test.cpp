#include "main/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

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

// Two starts at the same moment, a folder where the lock file belongs: each may
// find it, but only one runs, and nothing moved aside is left behind.
TEST(InstanceLock, TwoStartsAtOnceWithAFolderAsTheLockNeverBothRun) {
    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        TempFolder folder;
        const fs::path data = folder / "data";
        fs::create_directories(data / "lectaria.lock" / "inside");
        std::atomic<bool> go = false;
        std::optional<Result<InstanceLock>> locks[2];
        std::thread starts[2];
        for (int i = 0; i < 2; ++i) {
            starts[i] = std::thread([&, i] {
                while (!go) {
                }
                locks[i].emplace(InstanceLock::acquire(data.string()));
            });
        }
        go = true;
        for (auto& start : starts) {
            start.join();
        }
        ASSERT_NE(static_cast<bool>(*locks[0]), static_cast<bool>(*locks[1])) << "round " << round;
        const auto& refused = *locks[0] ? *locks[1] : *locks[0];
        EXPECT_EQ(refused.error().text, kAlreadyRunningText);
        for (const auto& entry : fs::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "lectaria.lock" || name.starts_with("lectaria.lock.replaced-")) << name;
            // Moved aside holding something: kept; nothing else is left.
            if (name != "lectaria.lock") {
                EXPECT_TRUE(fs::exists(entry.path() / "inside")) << name;
            }
        }
    }
}

// What the race comes to, step by step: the lock file a first start holds is
// moved aside and something else put in its place. A second start still finds
// the first running.
TEST(InstanceLock, ALockFileMovedAsideUnderAHolderNeverLetsASecondRun) {
    TempFolder folder;
    const fs::path data = folder / "data";
    fs::create_directories(data);
    const auto first = InstanceLock::acquire(data.string());
    ASSERT_TRUE(first) << first.error().text;
    fs::rename(data / "lectaria.lock", data / "lectaria.lock.elsewhere");
    fs::create_directories(data / "lectaria.lock");
    const auto second = InstanceLock::acquire(data.string());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text, kAlreadyRunningText);
}

// Neither the data folder nor a lock file in it can be made: the text names
// the folder and says so, never a lock file that is not there.
TEST(InstanceLock, AnUnwritableDataFolderIsNamedAsSuch) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits deny root nothing";
    }
    TempFolder folder;
    const fs::path data = folder / "closed";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    const auto refused = InstanceLock::acquire(data.string());
    fs::permissions(data, fs::perms::owner_all);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("Cannot use the data folder " + data.string() + " (it cannot be written"),
              std::string::npos)
        << refused.error().text;
    EXPECT_EQ(refused.error().text.find("Remove that file"), std::string::npos) << refused.error().text;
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
