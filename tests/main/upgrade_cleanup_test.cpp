#include "main/upgrade_cleanup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "main/app_identity.h"
#include "support/temp_folder.h"
#include "tts/tts_folders.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(UpgradeCleanupTargets, NameTheLiteralFoldersThenTheWebViewCache) {
    const auto targets = upgrade_cleanup_targets("/home/ann", "/home/ann/.cache/org.lectaria.Lectaria");
    EXPECT_EQ(targets.web_view_folders,
              (std::vector<std::string>{"/home/ann/Library/WebKit/org.lectaria.Lectaria",
                                        "/home/ann/Library/Caches/org.lectaria.Lectaria",
                                        "/home/ann/Library/Application Support/org.lectaria.Lectaria/EBWebView",
                                        "/home/ann/.cache/org.lectaria.Lectaria"}));
    EXPECT_EQ(targets.launch_services_reset,
              "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/"
              "lsregister -kill -r -domain local 2>/dev/null");
    // The user's own chunk folder; the stray-player pattern names the chunk
    // folders of earlier runs too.
    EXPECT_EQ(targets.speech_chunk_folder, chunk_folder());
    // pkill -f matches its pattern against whole command lines, so the pattern below reaches this
    // run's players only as long as the chunk folder's path begins with the folder it names.
    EXPECT_TRUE(chunk_folder().starts_with(stray_player_folder())) << chunk_folder();
    EXPECT_EQ(targets.player_kill, "pkill -9 -f 'afplay.*" + stray_player_folder() + "' 2>/dev/null");
    remove_private_temp_folder();
}

// HOME set to `value` (unset for nothing) while it lives.
class HomeSetTo {
public:
    // A HOME that was unset leaves saved_ empty, which the destructor takes as the order to unset
    // it again rather than set it to an empty text.
    explicit HomeSetTo(const std::optional<std::string>& value) {
        if (const char* home = std::getenv("HOME")) {
            saved_ = home;
        }
        value ? (void)setenv("HOME", value->c_str(), 1) : (void)unsetenv("HOME");
    }
    ~HomeSetTo() { saved_ ? (void)setenv("HOME", saved_->c_str(), 1) : (void)unsetenv("HOME"); }

private:
    std::optional<std::string> saved_;
};

// Without a home of the user's own that others cannot write to, no marker is
// read or written anywhere (never under /tmp), and nothing is cleared.
TEST(VersionMarker, WithoutAPrivateHomeTheCheckIsSkipped) {
    TempFolder open_home;
    fs::permissions(open_home.path(), fs::perms::all);
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>(open_home.path().string())}) {
        // Lives for one round of the loop, so the real HOME is back before the next case and also
        // when an expectation fails.
        const HomeSetTo set(home);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(check_version_at_start((open_home / "cache").string()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("the version check is skipped"), std::string::npos);
        EXPECT_FALSE(fs::exists(open_home / ".lectaria"));
    }
}

// A home folder with stand-in targets: the two commands write down what they
// see of the other steps, so the order shows in one file.
class UpgradeCleanup : public ::testing::Test {
protected:
    UpgradeCleanup() {
        fs::create_directories(home());
        write_file(web_view_folder() / "cache" / "entry", "x");
        write_file(chunk_folder() / "chunk-0.wav", "x");
        // The fields in order: web view folders, launch services reset, chunk folder, player kill.
        // The reset command reports the web view folder gone and the chunks still present; the
        // kill command reports the chunks gone and the marker not yet there. A step moved out of
        // its place therefore drops a line from the steps file.
        targets_ = {
            {web_view_folder().string()},
            "{ test -e '" + web_view_folder().string() + "' || echo web-view-gone; test -e '" +
                chunk_folder().string() + "' && echo chunks-present; } >> '" + steps_file().string() + "'",
            chunk_folder().string(),
            "{ test -e '" + chunk_folder().string() + "' || echo chunks-gone; test -e '" + marker().string() +
                "' || echo marker-not-yet; } >> '" + steps_file().string() + "'",
        };
    }

    std::string home() const { return (folder_ / "home").string(); }
    fs::path marker() const { return folder_ / "home" / ".lectaria" / "last_version"; }
    fs::path web_view_folder() const { return folder_ / "webview"; }
    // Hides the free function of the same name inside the fixture and its tests, so they fill and
    // clear a temporary folder and not the user's real chunk folder.
    fs::path chunk_folder() const { return folder_ / "chunks"; }
    fs::path steps_file() const { return folder_ / "steps"; }
    const UpgradeCleanupTargets& targets() const { return targets_; }

    // Runs the version check; the standard error output it wrote.
    std::string check(bool expect_cleaned) {
        ::testing::internal::CaptureStderr();
        const bool cleaned = clean_up_after_version_change(home(), targets_);
        std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(cleaned, expect_cleaned);
        return output;
    }

private:
    TempFolder folder_;
    UpgradeCleanupTargets targets_;
};

// One row of the table: what the marker holds before the start and which old version the clean-up
// should report.
struct MarkerCase {
    const char* name;
    std::optional<std::string> marker;       // nothing: no marker file
    std::optional<std::string> old_version;  // nothing: no clean-up
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// as raw bytes.
void PrintTo(const MarkerCase& given, std::ostream* out) { *out << given.name; }

class UpgradeCleanupByMarker : public UpgradeCleanup, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(UpgradeCleanupByMarker, CleansUpOnlyAfterAVersionChange) {
    const MarkerCase& given = GetParam();
    if (given.marker) {
        write_file(marker(), *given.marker);
    }
    const std::string output = check(given.old_version.has_value());
    // A row without an old version must carry a marker, since its text is dereferenced below.
    if (!given.old_version) {
        EXPECT_EQ(output, "");
        // A marker that already matches is not rewritten: the line break or blanks around the
        // version are still there afterwards.
        EXPECT_EQ(read_file(marker()), *given.marker);
        EXPECT_TRUE(fs::exists(web_view_folder()));
        EXPECT_TRUE(fs::exists(chunk_folder()));
        EXPECT_FALSE(fs::exists(steps_file()));
        return;
    }
    EXPECT_EQ(output,
              "[upgrade] Version changed: " + *given.old_version + " \u2192 " + kAppVersion + ". Clearing caches.\n");
    EXPECT_FALSE(fs::exists(web_view_folder()));
    EXPECT_FALSE(fs::exists(chunk_folder()));
    // With an older marker in place the kill command finds the file and stays silent. Only the row
    // without a marker can show that the marker is written after the other steps.
    const std::string marker_step = given.marker ? "" : "marker-not-yet\n";
    EXPECT_EQ(read_file(steps_file()), "web-view-gone\nchunks-present\nchunks-gone\n" + marker_step);
    EXPECT_EQ(read_file(marker()), kAppVersion);
}

// The program's own version, and texts near it that are not it.
const std::string kCurrent = kAppVersion;

// White space around the version is ignored, but the rest must match in full: "0.5.0" followed by
// another "0" counts as a different version. A marker that is missing, blank or not UTF-8 is
// reported as "fresh".
INSTANTIATE_TEST_SUITE_P(Markers, UpgradeCleanupByMarker,
                         ::testing::Values(MarkerCase{"Missing", std::nullopt, "fresh"},
                                           MarkerCase{"Current", kCurrent, std::nullopt},
                                           MarkerCase{"CurrentWithLineBreak", kCurrent + "\n", std::nullopt},
                                           MarkerCase{"CurrentWithinBlanks", "  " + kCurrent + " \t", std::nullopt},
                                           MarkerCase{"Older", "0.4.0", "0.4.0"},
                                           MarkerCase{"ExtraDigit", kCurrent + "0", kCurrent + "0"},
                                           MarkerCase{"Prefixed", "v" + kCurrent, "v" + kCurrent},
                                           MarkerCase{"WhiteSpaceOnly", " \n\t ", "fresh"},
                                           MarkerCase{"NotUtf8", kCurrent + "\xff", "fresh"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(UpgradeCleanup, WithoutShTheOtherStepsStillRunAndTheMarkerIsWritten) {
    TempFolder empty_path;
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The folder is empty, so no sh is found through PATH and neither command can add to the steps
    // file.
    setenv("PATH", empty_path.path().c_str(), 1);
    const std::string output = check(true);
    setenv("PATH", saved_path.c_str(), 1);
    // The version is spelled out here, so this text has to change together with kAppVersion.
    EXPECT_EQ(output, "[upgrade] Version changed: fresh \u2192 0.5.0. Clearing caches.\n");
    EXPECT_FALSE(fs::exists(steps_file()));
    EXPECT_FALSE(fs::exists(web_view_folder()));
    EXPECT_FALSE(fs::exists(chunk_folder()));
    EXPECT_EQ(read_file(marker()), kAppVersion);
}

// A link another account placed where the marker goes: the marker replaces the
// link and the file it named keeps its bytes.
TEST_F(UpgradeCleanup, TheMarkerIsNeverWrittenThroughALink) {
    const fs::path victim = fs::path(home()) / "precious.txt";
    write_file(victim, "the user's own text");
    fs::create_directories(marker().parent_path());
    fs::create_symlink(victim, marker());
    check(true);
    EXPECT_EQ(read_file(victim), "the user's own text");
    // is_symlink looks at the entry itself without following it, which tells a replaced link from
    // one that was written through.
    EXPECT_FALSE(fs::is_symlink(marker()));
    EXPECT_EQ(read_file(marker()), kAppVersion);
}

TEST_F(UpgradeCleanup, TheMarkerAndItsFolderArePrivateWhateverTheUmask) {
    // With nothing masked, the modes checked below are the ones the clean-up asks for and not the
    // result of a strict umask in the test's environment.
    const mode_t saved = ::umask(0);
    check(true);
    ::umask(saved);
    for (const auto& [path, mode] : {std::pair{marker().parent_path(), 0700u}, std::pair{marker(), 0600u}}) {
        struct stat facts {};
        ASSERT_EQ(::stat(path.c_str(), &facts), 0) << path;
        EXPECT_EQ(facts.st_mode & 0777, mode) << path;
    }
}

TEST_F(UpgradeCleanup, AMarkerThatCannotBeWrittenMakesTheNextStartCleanUpAgain) {
    // A file where the marker's folder belongs.
    write_file(fs::path(home()) / ".lectaria", "in the way");
    check(true);
    // The first check removed this folder; it is filled again so that the second one has something
    // to clear. With no marker stored, that start counts as a version change too.
    write_file(web_view_folder() / "cache" / "entry", "x");
    check(true);
    EXPECT_FALSE(fs::exists(web_view_folder()));
}

}  // namespace
}  // namespace lectaria
