/*
 * Calls open_database on a temporary folder that holds a shipped database under res and a working
 * copy under data, and checks the returned state, the lines logged to stderr and the files left on
 * disk. File sizes, modification times and the verse count decide whether the working copy is
 * kept, refreshed or copied again, so the tests set these before each start. What a start did to
 * the user's rows is then read through a fresh connection. Connections that prepare data sit in
 * their own blocks, so they are closed before the next start.
 */
#include "db/open_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "db/migrations.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::exec_or_fail;
using testing::integer_or_fail;
using testing::open_or_fail;

class OpenDatabaseTest : public ::testing::Test {
protected:
    fs::path data() const { return folder / "data"; }
    fs::path working() const { return data() / "lectaria.db"; }
    fs::path shipped() const { return folder / "res" / "data" / "lectaria.db"; }

    // executable_path stays at its default, so the lookup beside the executable comes into play
    // only in the test that sets it.
    AppFolders folders() const {
        AppFolders f;
        f.data_folder = data().string();
        f.resource_folder = (folder / "res").string();
        return f;
    }

    void ship(int verses = 3) {
        fs::create_directories(shipped().parent_path());
        testing::make_content_database(shipped(), verses);
    }

    // Opens as the set-up hook does and answers the "[db] " lines written meanwhile.
    std::string open(Result<std::unique_ptr<DatabaseState>>* out = nullptr) {
        ::testing::internal::CaptureStderr();
        auto state = open_database(folders());
        std::string lines = ::testing::internal::GetCapturedStderr();
        // Without out the state is destroyed on return, so a later open() in the same test starts
        // with none left over.
        if (out != nullptr) {
            *out = std::move(state);
        }
        return lines;
    }

    std::int64_t count(const std::string& sql) {
        auto db = open_or_fail(working());
        return integer_or_fail(db, sql);
    }

    // Needs an existing working copy, since last_write_time throws for a missing file. Call it
    // after the last write to either file, because a write moves the time.
    void make_shipped_newer() {
        fs::last_write_time(shipped(), fs::last_write_time(working()) + std::chrono::seconds(1));
    }

    testing::TempFolder folder;
};

TEST_F(OpenDatabaseTest, FirstStartCopiesTheShippedFile) {
    ship();
    // Starts as an error, so the check below can pass only if open() has stored a state.
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(lines, "[db] Found bundled DB at: " + shipped().string() + " (" +
                         std::to_string(fs::file_size(shipped())) + " bytes)\n" +
                         "[db] No cached DB found, will copy from bundle\n" + "[db] Copied bundled DB to " +
                         working().string() + "\n" + "[db] Database opened with 3 verses\n");
    EXPECT_FALSE(fs::exists(data() / "lectaria.db.backup"));
    EXPECT_FALSE(fs::exists(data() / "lectaria.db.userdata"));
    auto lock = (*state)->lock();
    EXPECT_EQ(integer_or_fail(**lock, "SELECT journal_mode = 'wal' AS n FROM pragma_journal_mode"), 1);
    EXPECT_EQ(integer_or_fail(**lock, "SELECT MAX(version) AS n FROM schema_migrations"), 4);
}

TEST_F(OpenDatabaseTest, NothingShippedAndNoWorkingCopyFails) {
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().text, "Database not found. Please reinstall the application.");
    // The decision to copy is logged even though the lookup found nothing; the start fails only
    // after that.
    EXPECT_EQ(lines, "[db] Could not find bundled lectaria.db. resource_dir=" + (folder / "res").string() + "\n" +
                         "[db] No cached DB found, will copy from bundle\n");
}

TEST_F(OpenDatabaseTest, WorkingCopySizeThreshold) {
    ship();
    // The limit lies between the two sizes: 999 bytes count as damaged and are replaced, 1000
    // bytes do not.
    for (const auto& [size, replaced] : {std::pair{999, true}, std::pair{1000, false}}) {
        fs::create_directories(data());
        testing::write_file(working(), std::string(static_cast<std::size_t>(size), '\0'));
        // Equal times keep the shipped file from counting as newer, which leaves the size as the
        // reason to replace.
        fs::last_write_time(working(), fs::last_write_time(shipped()));
        const auto lines = open();
        EXPECT_EQ(lines.find("[db] Cached DB is empty/corrupt (999 bytes), will replace") != std::string::npos,
                  replaced)
            << size << lines;
        if (replaced) {
            // Its bytes are kept aside.
            std::vector<std::uintmax_t> kept;
            for (const auto& entry : fs::directory_iterator(data())) {
                if (entry.path().filename().string().starts_with("lectaria.db.damaged-")) {
                    kept.push_back(fs::file_size(entry.path()));
                }
            }
            EXPECT_EQ(kept, std::vector<std::uintmax_t>{999u});
        }
        // The next size must not meet the file set aside by this one.
        fs::remove_all(data());
    }
}

TEST_F(OpenDatabaseTest, CandidateOfExactly1000BytesIsPassedOver) {
    ship();
    // If this file were taken, the log would name its path instead of the one under res/data.
    testing::write_file(folder / "res" / "_up_" / "_up_" / "data" / "lectaria.db", std::string(1000, 'x'));
    EXPECT_NE(open().find("[db] Found bundled DB at: " + shipped().string()), std::string::npos);
}

TEST_F(OpenDatabaseTest, CandidateBesideTheExecutableQualifiesAtAnySize) {
    fs::create_directories(folder / "res");
    fs::create_directories(folder / "bin");
    // Resources lies next to bin, so it is reached from the executable's folder. The file is
    // empty, yet it qualifies, unlike the 1000-byte candidate in the test above.
    testing::write_file(folder / "Resources" / "_up_" / "_up_" / "data" / "lectaria.db", "");
    AppFolders f = folders();
    f.executable_path = (folder / "bin" / "lectaria").string();
    ::testing::internal::CaptureStderr();
    (void)open_database(f);
    const auto lines = ::testing::internal::GetCapturedStderr();
    // A search backwards from position 0 can match only at the very start, so this has to be the
    // first line logged.
    EXPECT_EQ(lines.rfind("[db] Found bundled DB via exe path: ", 0), 0u) << lines;
}

TEST_F(OpenDatabaseTest, RefreshOnlyWhenShippedIsStrictlyNewerAndUserRowsKeepTheirIds) {
    ship();
    (void)open();
    {
        auto db = open_or_fail(working());
        // Ids 7 and 12 are not what a first insert would be given, so a restore that numbers the
        // rows anew is caught.
        exec_or_fail(db,
                     "INSERT INTO notes (id, verse_id, text) VALUES (7, 2, 'kept');"
                     "INSERT INTO highlights (id, verse_id, color) VALUES (12, 3, 'rose');");
    }
    // Equal times are the boundary: not newer, so no refresh.
    fs::last_write_time(shipped(), fs::last_write_time(working()));
    EXPECT_EQ(open().find("will update"), std::string::npos);

    ship(5);
    // Has to follow ship(5), which writes the file anew and so changes its time. The 5 verses
    // logged below prove that the new content was taken.
    make_shipped_newer();
    const auto lines = open();
    EXPECT_NE(lines.find("[db] Bundled DB is newer than cached, will update\n"), std::string::npos);
    EXPECT_NE(lines.find("[db] Restored user data from prior install\n[db] Database opened with 5 verses\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM notes WHERE id = 7 AND text = 'kept'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM highlights WHERE id = 12"), 1);
    EXPECT_TRUE(fs::exists(data() / "lectaria.db.backup"));
    EXPECT_FALSE(fs::exists(data() / "lectaria.db.userdata"));
}

TEST_F(OpenDatabaseTest, NoteOnlyInTheWriteAheadLogSurvivesARefresh) {
    ship();
    (void)open();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(working().c_str(), &raw), SQLITE_OK);
        // As after a crash: the commit sits in the log, never checkpointed,
        // counted on the copy's identity row as the program's writes are.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Turning off automatic checkpoints here and the checkpoint on close above keeps the row
        // out of the main file, so a refresh that reads only that file would lose it.
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA wal_autocheckpoint=0; BEGIN; INSERT INTO notes (verse_id, text) VALUES (1, "
                               "'in wal'); UPDATE copy_identity SET writes = writes + 1; COMMIT;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Confirms the setup: with an empty log the rest would prove nothing about it.
    ASSERT_GT(fs::file_size(data() / "lectaria.db-wal"), 0u);
    make_shipped_newer();
    (void)open();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM notes WHERE text = 'in wal'"), 1);
    auto backup = open_or_fail(data() / "lectaria.db.backup");
    // The backup has to hold the logged row too, which a plain copy of the main file's bytes would
    // miss.
    EXPECT_EQ(integer_or_fail(backup, "SELECT COUNT(*) AS n FROM notes WHERE text = 'in wal'"), 1);
}

// A folder where the backup belongs is never written into nor opened: it is
// moved aside with what it holds and the refresh goes on.
TEST_F(OpenDatabaseTest, AFolderInPlaceOfTheBackupIsMovedAsideAndTheRefreshGoesOn) {
    ship();
    (void)open();
    {
        auto db = open_or_fail(working());
        exec_or_fail(db, "INSERT INTO notes (verse_id, text) VALUES (1, 'precious')");
    }
    // The subfolder makes it a folder with content, which neither a plain remove nor a rename over
    // it can clear away.
    fs::create_directories(data() / "lectaria.db.backup" / "inside");
    make_shipped_newer();
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_NE(lines.find("[db] lectaria.db.backup cannot be used (it is a folder), kept as "), std::string::npos)
        << lines;
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM notes WHERE text = 'precious'"), 1);
    EXPECT_TRUE(fs::is_regular_file(data() / "lectaria.db.backup"));
}

TEST_F(OpenDatabaseTest, WorkingCopyWithoutVersesIsCopiedAgainKeepingUserData) {
    ship();
    fs::create_directories(data());
    {
        auto db = open_or_fail(working());
        ASSERT_TRUE(run_migrations(db));
        // The 2000-byte blob keeps the file above the size limit, and the equal times set below
        // rule out a refresh, so the missing verses are what triggers the new copy.
        exec_or_fail(db,
                     "CREATE TABLE filler (x BLOB); INSERT INTO filler VALUES (zeroblob(2000));"
                     "INSERT INTO notes (id, verse_id, text) VALUES (3, 1, 'survives');");
    }
    fs::last_write_time(shipped(), fs::last_write_time(working()));
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    ASSERT_TRUE(state) << state.error().text;
    // The order shows that the copy is opened first, found to have 0 verses, and only then is the
    // shipped file looked up again.
    EXPECT_NE(lines.find("[db] Database opened with 0 verses\n[db] Found bundled DB at: "), std::string::npos);
    EXPECT_NE(lines.find("[db] Re-copied bundled DB (was empty)\n"), std::string::npos) << lines;
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM verses"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM notes WHERE id = 3 AND text = 'survives'"), 1);
}

TEST_F(OpenDatabaseTest, EmptyWorkingCopyWithoutShippedFileStillOpens) {
    fs::create_directories(data());
    {
        auto db = open_or_fail(working());
        // Large enough to pass the size limit, but without verses. With nothing shipped to copy
        // from, the start keeps this file and still migrates it to version 4, where a missing
        // working copy would be an error.
        exec_or_fail(db, "CREATE TABLE filler (x BLOB); INSERT INTO filler VALUES (zeroblob(2000));");
    }
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    (void)open(&state);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(count("SELECT MAX(version) AS n FROM schema_migrations"), 4);
}

}  // namespace
}  // namespace lectaria
