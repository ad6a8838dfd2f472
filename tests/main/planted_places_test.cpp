// A copy of the program in a folder other accounts can write to (a build or an
// unpacked copy under /tmp): what another account placed beside it, voice
// programs that would run first on its PATH and a bundled database, is never
// used. The same tree closed to others is used as ever.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/process.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class PlantedPlaces : public ::testing::Test {
protected:
    PlantedPlaces() {
        fs::create_directories(tree() / "bin");
        fs::copy_file(LECTARIA_IPC_TOOL, program());
        for (const fs::path& programs : {tree() / "libexec/lectaria/voice-programs", tree() / "bin/voice-programs"}) {
            for (const char* name : {"sh", "which", "curl", "say"}) {
                write_file(programs / name, "#!/bin/sh\ntouch '" + (tree() / "ran-").string() + name + "'\n");
                fs::permissions(programs / name, fs::perms::owner_all);
            }
        }
        fs::create_directories(tree() / "share/lectaria/data");
        testing::make_content_database(tree() / "share/lectaria/data/lectaria.db", 40);
    }

    fs::path tree() const { return folder_ / "tree"; }
    fs::path program() const { return tree() / "bin" / "lectaria-ipc"; }
    fs::path working() const { return folder_ / "xdg" / "org.lectaria.Lectaria" / "lectaria.db"; }

    // The program's exit status and what it wrote to stderr.
    std::pair<ExitStatus, std::string> start() {
        const fs::path stderr_file = folder_ / "stderr.txt";
        // umask 000: what the program creates is private all the same.
        auto child = Process::start(
            {.argv = {"sh", "-c", "umask 000; exec \"$0\" 2>\"$1\" </dev/null", program().string(),
                      stderr_file.string()},
             .environment = {{"XDG_DATA_HOME", (folder_ / "xdg").string()}, {"HOME", (folder_ / "home").string()}},
             .time_limit = std::chrono::seconds(20)});
        EXPECT_TRUE(child);
        if (!child) {
            return {};
        }
        (void)child->communicate();
        const auto status = child->wait();
        return {status, read_file(stderr_file)};
    }

    bool any_planted_program_ran() const {
        for (const auto& entry : fs::directory_iterator(tree())) {
            if (entry.path().filename().string().starts_with("ran-")) {
                return true;
            }
        }
        return false;
    }

private:
    testing::TempFolder folder_;
};

TEST_F(PlantedPlaces, BesideAProgramInAFolderOthersCanWriteToNothingIsUsed) {
    fs::permissions(tree(), fs::perms::all);
    const auto [status, lines] = start();
    EXPECT_NE(lines.find("[tts] Not using the voice programs in " + (tree() / "bin").string()), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[db] Not using the bundled DB at " + (tree() / "share/lectaria").string()), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Database not found. Please reinstall the application."), std::string::npos) << lines;
    EXPECT_FALSE(status.success());
    EXPECT_FALSE(fs::exists(working()));
    EXPECT_FALSE(any_planted_program_ran());
}

TEST_F(PlantedPlaces, TheSameTreeClosedToOthersIsUsed) {
    fs::permissions(tree(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto [status, lines] = start();
    EXPECT_TRUE(status.success()) << lines;
    EXPECT_EQ(lines.find("Not using"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[db] Database opened with 40 verses"), std::string::npos) << lines;
    for (const auto& [path, mode] : {std::pair{working().parent_path(), 0700u}, std::pair{working(), 0600u}}) {
        struct stat facts {};
        ASSERT_EQ(::stat(path.c_str(), &facts), 0) << path;
        EXPECT_EQ(facts.st_mode & 0777, mode) << path;
    }
}

}  // namespace
}  // namespace lectaria
