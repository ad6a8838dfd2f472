// Which voice server script the program would run: only one that no other
// user could have planted or changed; any other is passed over, and named.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tts/voice_server_script.h"
#include "tts_sandbox.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::TtsSandbox;

// The case that chowns files runs only as root, so a uid other than 0 is another user's there.
constexpr uid_t kAnotherAccount = 65534;

// A script at the test build's own place, the one before the home folder's.
fs::path plant_script(const fs::path& folder) {
    fs::create_directories(folder);
    // The modes of folder and script are set outright because the umask would otherwise shape
    // them: under 0002 a new folder comes out as 0775, open to its group, and a case could be
    // refused for something it did not spoil.
    chmod(folder.c_str(), 0755);
    const fs::path script = folder / "server.py";
    testing::write_file(script, "# planted\n");
    chmod(script.c_str(), 0755);
    // Replaces the script path the sandbox set; the sandbox's destructor puts back the value from
    // before the test.
    g_setenv("LECTARIA_TEST_SERVER_SCRIPT", script.c_str(), TRUE);
    return script;
}

// The sandbox points HOME at its own folder, so this is the fallback the search reaches once the
// planted script is refused.
fs::path home_script(const TtsSandbox& sandbox) {
    const fs::path script = sandbox.home() / ".lectaria/piper/server.py";
    fs::create_directories(script.parent_path());
    testing::write_file(script, "# the user's own\n");
    return script;
}

TEST(TtsServerScript, AScriptOthersCouldChangeIsPassedOverAndNamed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "planting files of another user needs root";
    }
    TtsSandbox sandbox;
    const fs::path home = home_script(sandbox);
    // Each entry starts from a planted script that would be accepted and spoils it in the way its
    // text names, so a failure points at one rule.
    const struct {
        const char* what;
        std::function<void(const fs::path& script)> spoil;
    } cases[] = {
        {"a script of another user", [](const fs::path& script) { (void)chown(script.c_str(), kAnotherAccount, 0); }},
        {"a script others can write to", [](const fs::path& script) { chmod(script.c_str(), 0757); }},
        {"a script its group can write to", [](const fs::path& script) { chmod(script.c_str(), 0775); }},
        {"a folder of another user",
         [](const fs::path& script) { (void)chown(script.parent_path().c_str(), kAnotherAccount, 0); }},
        {"a folder others can write to", [](const fs::path& script) { chmod(script.parent_path().c_str(), 0777); }},
        {"a folder above others can write to",
         [](const fs::path& script) { chmod(script.parent_path().parent_path().c_str(), 0777); }},
        {"a link to a script of another user",
         [&](const fs::path& script) {
             const fs::path foreign = sandbox.root() / "foreign.py";
             testing::write_file(foreign, "# foreign\n");
             (void)chown(foreign.c_str(), kAnotherAccount, 0);
             // A symbolic link cannot be created over an existing name, so the planted file goes
             // first.
             fs::remove(script);
             fs::create_symlink(foreign, script);
         }},
        {"a link, in a folder others can write to, to a script of root",
         [](const fs::path& script) {
             fs::remove(script);
             // The folder holding the link has to be judged as well as the target: whoever can
             // write there could point the link at another script.
             fs::create_symlink(LECTARIA_SOURCE_DIR "/services/piper-tts/server.py", script);
             chmod(script.parent_path().c_str(), 0777);
         }},
        {"a folder in place of the script",
         [](const fs::path& script) {
             fs::remove(script);
             fs::create_directory(script);
         }},
        {"a link to nothing",
         [](const fs::path& script) {
             fs::remove(script);
             // Creating a link does not check its target, so this one dangles.
             fs::create_symlink("/nowhere/server.py", script);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder per case keeps one case's modes from reaching the next: the sixth opens case5
        // itself to everyone, and a shared parent would then spoil the cases after it.
        const fs::path script = plant_script(sandbox.root() / ("case" + std::to_string(n++)) / "planted");
        c.spoil(script);
        ::testing::internal::CaptureStderr();
        const auto chosen = find_server_script();
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        // The installed place lies between the planted script and the home folder's, so this holds
        // only where no usable script is installed there.
        EXPECT_EQ(chosen, home) << c.what;
        // Searching backwards from position 0 can match only at the start, so 0 means the output
        // begins with this text. The path named is the planted one, even where that is a link.
        EXPECT_EQ(diagnostics.rfind("[tts] Not running the voice server script " + script.string() + ": ", 0), 0U)
            << c.what << ": " << diagnostics;
        // One newline means one message: candidates that merely do not exist are passed over
        // silently.
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.what << ": " << diagnostics;
    }
}

// This user's own and root's are run (this user is root where the tests run as
// root); a link is followed and what it names is what runs.
TEST(TtsServerScript, AScriptOfThisUserOrRootIsUsed) {
    TtsSandbox sandbox;
    home_script(sandbox);
    const fs::path script = plant_script(sandbox.root() / "own");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(find_server_script(), script);
    const fs::path link = sandbox.root() / "linked/server.py";
    fs::create_directories(link.parent_path());
    fs::create_symlink(script, link);
    g_setenv("LECTARIA_TEST_SERVER_SCRIPT", link.c_str(), TRUE);
    // The answer is the link's target and not the link, so changing the link afterwards cannot
    // change what runs.
    EXPECT_EQ(find_server_script(), script);
    // The capture began before the first search, so neither search may have printed anything.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The script the program installed comes before anything in the user's home.
TEST(TtsServerScript, TheInstalledScriptComesBeforeTheHomeFolders) {
    TtsSandbox sandbox;
    const auto candidates = server_script_candidates();
    // Gives the position of the first candidate with this ending, or the number of candidates if
    // there is none.
    const auto at = [&](const std::string& ending) {
        return std::find_if(candidates.begin(), candidates.end(),
                            [&](const std::string& candidate) { return candidate.ends_with(ending); }) -
               candidates.begin();
    };
    // Without this check a missing installed script would count as the last position, and the
    // comparison after it would pass for nothing.
    ASSERT_LT(at("/share/lectaria/services/piper-tts/server.py"), static_cast<std::ptrdiff_t>(candidates.size()));
    EXPECT_LT(at(sandbox.server_script().string()), at("/share/lectaria/services/piper-tts/server.py"));
    EXPECT_LT(at("/share/lectaria/services/piper-tts/server.py"), at("/.lectaria/piper/server.py"));
}

}  // namespace
}  // namespace lectaria
