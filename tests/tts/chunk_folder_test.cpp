/*
 * Checks where read-aloud audio is kept, who may get at that folder and when it is removed. The
 * tests steer the choice through two environment variables: LECTARIA_TEST_CHUNK_DIR, which
 * overrides it, and XDG_RUNTIME_DIR; with both unset the folder lies in /tmp. They then plant
 * links, files and folders with other modes or owners at the expected names and look at what a
 * reading, a prefetch, a stop or a clean-up does with them. Whatever lands in /tmp is outside the
 * sandbox, so those tests remove it themselves.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tts/prefetch_and_voices.h"
#include "tts/reading_commands.h"
#include "tts/tts_cleanup.h"
#include "tts/tts_folders.h"
#include "tts/voice_programs.h"
#include "tts_sandbox.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::TtsSandbox;

// lstat reports on a link itself and not on its target. The mask keeps the setuid, setgid and
// sticky bits beside the permissions, so a comparison with 0700 also fails when one of those is
// set.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// One folder per user: in the private runtime folder when there is one,
// else in a folder of this run in /tmp that mkdtemp named (a name known
// beforehand is one another account could claim first).
TEST(TtsChunkFolder, IsPerUserUnlessATestBuildMovesIt) {
    ASSERT_TRUE(reads_test_settings());
    TtsSandbox sandbox;
    EXPECT_EQ(chunk_folder(), sandbox.chunks().string());
    EXPECT_EQ(chunk_file(10, "wav"), (sandbox.chunks() / "chunk_0010.wav").string());
    EXPECT_EQ(stray_player_kill_command(), "pkill -9 -f 'afplay.*" + sandbox.chunks().string() + "' 2>/dev/null");
    // From here on the override is gone and the folder comes from the runtime folder or /tmp.
    g_unsetenv("LECTARIA_TEST_CHUNK_DIR");

    const fs::path runtime = sandbox.root() / "runtime";
    const std::string tmp_prefix = "/tmp/lectaria_tts_chunks-" + std::to_string(geteuid()) + "-";
    g_unsetenv("XDG_RUNTIME_DIR");
    // The first call without a runtime folder makes this run's folder in /tmp. The cases below
    // that fall back expect this same path again, so a run must keep to one folder however often
    // it is asked.
    const std::string in_tmp = chunk_folder();
    const fs::path run_folder = fs::path(in_tmp).parent_path();
    EXPECT_TRUE(in_tmp.starts_with(tmp_prefix)) << in_tmp;
    EXPECT_EQ(fs::path(in_tmp).filename(), "lectaria_tts_chunks");
    EXPECT_EQ(mode_of(run_folder), 0700U);
    EXPECT_EQ(fs::status(run_folder).type(), fs::file_type::directory);
    const struct {
        const char* what;
        // Mode 0 stands for no runtime folder at all; the variable is then left unset.
        mode_t mode;
        bool is_link;
        std::string folder;
    } cases[] = {
        {"a private runtime folder", 0700, false, runtime.string() + "/lectaria_tts_chunks"},
        {"a runtime folder others can read", 0755, false, in_tmp},
        {"a runtime folder that is a link", 0700, true, in_tmp},
        {"no runtime folder", 0, false, in_tmp},
    };
    for (const auto& c : cases) {
        // remove_all deletes a link and not what it points to, so the target of the link case
        // needs a removal of its own.
        fs::remove_all(runtime);
        fs::remove_all(sandbox.root() / "runtime-target");
        if (c.mode == 0) {
            g_unsetenv("XDG_RUNTIME_DIR");
        } else {
            // In the link case the target is itself a private 0700 folder, which leaves the link
            // as the only ground for turning it down.
            const fs::path made = c.is_link ? sandbox.root() / "runtime-target" : runtime;
            fs::create_directory(made);
            // The umask can take bits away from a folder as it is created; chmod sets exactly the
            // mode of the case.
            chmod(made.c_str(), c.mode);
            if (c.is_link) {
                fs::create_directory_symlink(made, runtime);
            }
            g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
        }
        EXPECT_EQ(chunk_folder(), c.folder) << c.what;
        EXPECT_EQ(chunk_file(3, "aiff"), c.folder + "/chunk_0003.aiff") << c.what;
        // In /tmp the pattern ends after the user id, before the random part: for user 1000 it is
        // /tmp/lectaria_tts_chunks-1000-, which matches players started by any run of that user. A
        // runtime folder has a fixed name and is matched in full.
        const std::string players = c.folder == in_tmp ? tmp_prefix : c.folder;
        EXPECT_EQ(stray_player_kill_command(), "pkill -9 -f 'afplay.*" + players + "' 2>/dev/null") << c.what;
    }
    g_unsetenv("XDG_RUNTIME_DIR");
    remove_private_temp_folder();
    // Removal takes the folder mkdtemp named, not just the chunk folder inside it.
    EXPECT_FALSE(fs::exists(run_folder));
}

TEST(TtsChunkFolder, IsCreatedPrivateAndAnOwnOpenFolderIsClosed) {
    TtsSandbox sandbox;
    ASSERT_TRUE(prepare_chunk_folder());
    EXPECT_EQ(mode_of(sandbox.chunks()), 0700U);
    // A folder of our own that has become readable to others is put back to 0700 by the next
    // preparation, not refused.
    chmod(sandbox.chunks().c_str(), 0755);
    ASSERT_TRUE(prepare_chunk_folder());
    EXPECT_EQ(mode_of(sandbox.chunks()), 0700U);
}

// Another local user may have put something at the folder's name before us.
TEST(TtsChunkFolder, AReadingRefusesAFolderItCannotTrust) {
    TtsSandbox sandbox;
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    const std::string folder = sandbox.chunks().string();
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string text;
        // True when the thing at the name is not ours, so stopping must leave it there; false when
        // it is our own folder, which stopping removes even though the reading refused it.
        bool foreign;
    } cases[] = {
        {"a link",
         [&] {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, folder);
         },
         "Read aloud cannot use its folder " + folder + ": it is a symbolic link.", true},
        {"a file", [&] { testing::write_file(folder, "x"); },
         "Read aloud cannot use its folder " + folder + ": it is not a folder.", true},
        {"a folder others may write to",
         [&] {
             fs::create_directory(folder);
             // The usual umask would strip the write bits from the new folder, so they are set
             // afterwards.
             chmod(folder.c_str(), 0777);
         },
         "Read aloud cannot use its folder " + folder + ": other users can write to it.", false},
        {"another user's folder",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0700);
             (void)!chown(folder.c_str(), 65534, 65534);
         },
         "Read aloud cannot use its folder " + folder + ": it belongs to another user.", true},
    };
    for (const auto& c : cases) {
        if (std::string(c.what) == "another user's folder" && geteuid() != 0) {
            continue;  // only root can give a folder away
        }
        c.plant();
        auto shell = ShellHandle(std::make_shared<testing::RecordingSink>());
        TtsState tts;
        // Both ways of starting a reading must refuse with the same text, and before any speech
        // program has run.
        const Status verses = read_aloud_verses({{1, "A verse."}}, std::nullopt, std::nullopt, tts, shell);
        ASSERT_FALSE(verses) << c.what;
        EXPECT_EQ(verses.error().text, c.text);
        const Status text = read_aloud("Some text to read.", std::nullopt, std::nullopt, tts);
        ASSERT_FALSE(text) << c.what;
        EXPECT_EQ(text.error().text, c.text);
        EXPECT_FALSE(tts.reading());
        EXPECT_TRUE(sandbox.log("say").empty()) << c.what;
        // Stopping leaves what is not our own folder alone, and never follows a link.
        ASSERT_TRUE(stop_reading(tts));
        // symlink_status looks at the link itself, so a link left in place counts as existing
        // whatever its target.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder)), c.foreign) << c.what;
        // Only the link case makes this folder, but it stays for the later cases; audio in it
        // would mean that a link had been followed.
        if (fs::exists(elsewhere)) {
            EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
        }
        // Clears the name so that the next case can plant its own thing there.
        fs::remove_all(folder);
    }
}

// At start the folders of runs that ended (crashed, say) are removed, audio
// and all; what a live run holds, or what is not a run's folder of this user, stays.
TEST(TtsChunkFolder, AFinishedRunsFolderInTmpIsRemovedAndALiveOneKept) {
    TtsSandbox sandbox;
    g_unsetenv("LECTARIA_TEST_CHUNK_DIR");
    g_unsetenv("XDG_RUNTIME_DIR");
    // This run's own folder, locked for the run.
    const fs::path own = fs::path(chunk_folder()).parent_path();
    const std::string prefix = "/tmp/lectaria_tts_chunks-" + std::to_string(geteuid()) + "-";
    ASSERT_TRUE(own.string().starts_with(prefix));
    ASSERT_TRUE(prepare_chunk_folder());
    testing::write_file(own / "lectaria_tts_chunks/chunk_0000.wav", "audio");

    // A run's folder as mkdtemp makes it: mode 0700, with audio in it.
    const auto run_folder = [&](bool marked) {
        // The same prefix and six-character ending as a real run's folder, so the clean-up takes
        // it for a candidate.
        std::string name = prefix + "XXXXXX";
        EXPECT_NE(mkdtemp(name.data()), nullptr);
        fs::create_directory(fs::path(name) / "lectaria_tts_chunks");
        testing::write_file(fs::path(name) / "lectaria_tts_chunks/chunk_0000.wav", "audio");
        // The marker file tells a run's finished set-up from a folder that has only just been
        // made. Without it a folder is kept even though nobody holds its lock, since its run may
        // be about to take it.
        if (marked) {
            testing::write_file(fs::path(name) / "live", "");
        }
        return fs::path(name);
    };
    // Marked but locked by nobody, which is how a run that crashed leaves its folder.
    const fs::path crashed = run_folder(true);
    const fs::path live = run_folder(true);
    // Another run's lock: a descriptor of its own, as another process has.
    const int live_lock = open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An flock lock belongs to the open file description, so one taken through a separate open
    // conflicts with later attempts even inside this same process.
    ASSERT_EQ(flock(live_lock, LOCK_EX | LOCK_NB), 0);
    const fs::path just_made = run_folder(false);
    const fs::path open_to_others = run_folder(true);
    chmod(open_to_others.c_str(), 0755);
    // LINKED and AFILE_ have six characters like mkdtemp's ending. The names fit the pattern, so
    // only the kind of thing found there can spare them.
    const fs::path linked = prefix + "LINKED";
    fs::create_directory_symlink(crashed, linked);
    const fs::path file = prefix + "AFILE_";
    testing::write_file(file, "x");

    remove_finished_runs_folders();
    EXPECT_FALSE(fs::exists(crashed));
    for (const fs::path& kept : {own, live, just_made, open_to_others}) {
        EXPECT_TRUE(fs::exists(kept / "lectaria_tts_chunks/chunk_0000.wav")) << kept;
    }
    // The link's target, the crashed folder, is gone by now; is_symlink still answers true because
    // it does not follow the link.
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::exists(file));

    // Once the live run has ended, its folder goes too.
    close(live_lock);
    // Closing the only descriptor released the lock, so the same folder that was kept a moment ago
    // is now a finished run's.
    remove_finished_runs_folders();
    EXPECT_FALSE(fs::exists(live));
    // This run still holds its own folder, which goes only with the explicit removal below.
    EXPECT_TRUE(fs::exists(own));
    remove_private_temp_folder();
    EXPECT_FALSE(fs::exists(own));
    for (const fs::path& left : {just_made, open_to_others, linked, file}) {
        fs::remove_all(left);
    }
}

// Without a private runtime folder, whatever another account put in /tmp
// first at the name earlier releases used does not keep a reading from playing.
TEST(TtsChunkFolder, ANameClaimedFirstInTmpDoesNotStopAReading) {
    TtsSandbox sandbox;
    g_unsetenv("LECTARIA_TEST_CHUNK_DIR");
    g_unsetenv("XDG_RUNTIME_DIR");
    // The fixed name has no dash and random ending; the folder really used starts with this name
    // plus a dash, as checked below.
    const fs::path known = "/tmp/lectaria_tts_chunks-" + std::to_string(geteuid());
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    fs::create_directory(elsewhere);
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"another user's folder",
         [&] {
             fs::create_directory(known);
             (void)!chown(known.c_str(), 65534, 65534);
         }},
        {"a link", [&] { fs::create_directory_symlink(elsewhere, known); }},
        {"a file", [&] { testing::write_file(known, "x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(known);
        c.plant();
        auto sink = std::make_shared<testing::RecordingSink>();
        TtsState tts;
        ASSERT_TRUE(read_aloud_verses({{1, "A verse."}}, std::nullopt, std::nullopt, tts, ShellHandle(sink)));
        // The reading goes on after the command has returned, so the test waits for both events of
        // the single verse before it looks at the player's log.
        EXPECT_TRUE(testing::eventually([&] { return sink->payloads("tts-verse-playing").size() == 2; }));
        ASSERT_EQ(sandbox.log("afplay").size(), 1u);
        // The third argument of the player is the audio file; the dash after the fixed name shows
        // that it came from the randomly named folder and not from the planted one.
        EXPECT_TRUE(sandbox.log("afplay").back()[2].get<std::string>().starts_with(known.string() + "-"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        ASSERT_TRUE(stop_reading(tts));
        // Each case expects exactly one entry in the log, so the entry of this one must not carry
        // over.
        fs::remove(sandbox.root() / "afplay.log");
    }
    fs::remove_all(known);
    remove_private_temp_folder();
}

TEST(TtsChunkFolder, PrefetchRefusesALinkToo) {
    TtsSandbox sandbox;
    testing::FakeVoiceServer server;
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, sandbox.chunks());
    TtsState tts;
    // With a voice server ready to answer, the folder is the only thing left that can stop the
    // prefetch.
    tts.set_piper_port(server.port());
    const Status prefetch = prefetch_audio("A verse to warm the voice.", std::nullopt, tts);
    ASSERT_FALSE(prefetch);
    EXPECT_EQ(prefetch.error().text,
              "Read aloud cannot use its folder " + sandbox.chunks().string() + ": it is a symbolic link.");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(TtsChunkFolder, RemovalTakesLinksInsideAsLinks) {
    TtsSandbox sandbox;
    const fs::path kept = sandbox.root() / "kept";
    fs::create_directory(kept);
    testing::write_file(kept / "precious", "x");
    ASSERT_TRUE(prepare_chunk_folder());
    // Removing the chunk folder must delete this link as an entry and never go down into the
    // folder it leads to.
    fs::create_directory_symlink(kept, sandbox.chunks() / "link");
    remove_chunk_folder();
    EXPECT_FALSE(fs::exists(sandbox.chunks()));
    EXPECT_TRUE(fs::exists(kept / "precious"));
}

}  // namespace
}  // namespace lectaria
