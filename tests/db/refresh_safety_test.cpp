// What a refresh does when its inputs or its surroundings are not as they
// should be: a damaged shipped file, a working copy that is no database, a
// reader holding the working copy, a folder name that is no UTF-8, a full
// disk, a user-data copy left behind. Whatever happens, every row the user
// stored is in the working copy afterwards, with its id.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "db/open_database.h"
#include "platform/process.h"
#include "support/fixture_database.h"
#include "support/study_data.h"
#include "support/study_fixture.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::exec_or_fail;
using testing::integer_or_fail;
using testing::open_or_fail;
using testing::random_bytes;
using testing::read_file;
using testing::user_rows;
using testing::write_file;

class RefreshSafetyTest : public ::testing::Test {
protected:
    fs::path data() const { return data_folder_; }
    fs::path working() const { return data() / "lectaria.db"; }
    fs::path backup() const { return data() / "lectaria.db.backup"; }
    fs::path userdata() const { return data() / "lectaria.db.userdata"; }
    fs::path shipped() const { return folder / "res" / "data" / "lectaria.db"; }

    void use_data_folder(const fs::path& path) { data_folder_ = path; }

    // Opens as the set-up hook does and answers the "[db] " lines written meanwhile.
    std::string open(Result<std::unique_ptr<DatabaseState>>* out = nullptr) {
        auto [state, lines] = testing::open_as_at_start(data(), folder / "res");
        if (out != nullptr) {
            *out = std::move(state);
        } else {
            EXPECT_TRUE(state) << state.error().text << "\n" << lines;
        }
        return lines;
    }

    // The study library with `extra` verses more than the last one, so each
    // version of the shipped file can be told apart; newer than the working copy.
    void ship(int extra) { testing::ship_study_library(shipped(), working(), extra); }

    void make_shipped_newer() {
        if (fs::exists(working())) {
            fs::last_write_time(shipped(), fs::last_write_time(working()) + std::chrono::hours(1));
        }
    }

    std::int64_t verses(const fs::path& database) {
        auto connection = open_or_fail(database);
        return integer_or_fail(connection, "SELECT COUNT(*) AS n FROM verses");
    }

    // First start, study data through the commands and one note that only the
    // write-ahead log holds. Answers every user row.
    json start_with_study_data() {
        ship(0);
        open();
        {
            testing::CommandHarness commands(working());
            testing::add_study_data(commands);
        }
        testing::add_note_left_in_log(working(), "only in the log");
        return user_rows(working());
    }

    std::vector<std::string> temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data())) {
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    testing::TempFolder folder;

private:
    fs::path data_folder_ = folder / "data";
};

TEST_F(RefreshSafetyTest, DamagedShippedFileNeverReplacesTheWorkingCopy) {
    const json before = start_with_study_data();
    ship(1);
    open();  // a good refresh first, so there is a backup worth keeping
    ASSERT_EQ(verses(working()), 8);
    const std::string good_backup = read_file(backup());
    const std::string good_shipped = read_file(shipped());

    const std::vector<std::pair<const char*, std::string>> damages = {
        {"random bytes", random_bytes(good_shipped.size())},
        {"truncated", good_shipped.substr(0, good_shipped.size() / 2)},
    };
    for (const auto& [damage, bytes] : damages) {
        SCOPED_TRACE(damage);
        write_file(shipped(), bytes);
        make_shipped_newer();
        const auto lines = open();
        EXPECT_NE(lines.find("[db] Bundled DB is damaged ("), std::string::npos) << lines;
        EXPECT_NE(lines.find("), keeping the cached DB\n[db] Database opened with 8 verses\n"), std::string::npos)
            << lines;
        EXPECT_EQ(user_rows(working()), before);
        EXPECT_EQ(verses(working()), 8);
        EXPECT_EQ(read_file(backup()), good_backup);
        EXPECT_FALSE(fs::exists(userdata()));
        EXPECT_TRUE(temporaries().empty());
    }

    ship(2);  // the fixed package arrives
    const auto lines = open();
    EXPECT_NE(lines.find("[db] Restored user data from prior install\n"), std::string::npos) << lines;
    EXPECT_EQ(verses(working()), 9);
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_EQ(user_rows(backup()), before);
}

TEST_F(RefreshSafetyTest, DamagedShippedFileWithoutWorkingCopyFailsClearly) {
    write_file(shipped(), random_bytes(8192));
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    (void)open(&state);
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().text,
              "The bundled database is damaged (file is not a database). Please reinstall the application.");
    EXPECT_FALSE(fs::exists(working()));
}

TEST_F(RefreshSafetyTest, WorkingCopyThatIsNoDatabaseNeverOverwritesAGoodBackup) {
    const json before = start_with_study_data();
    ship(1);
    open();
    const std::string good_backup = read_file(backup());
    for (const auto& [what, bytes] :
         {std::pair{"not a database", std::string(5000, 'x')}, std::pair{"empty", std::string()}}) {
        SCOPED_TRACE(what);
        write_file(working(), bytes);
        fs::remove(data() / "lectaria.db-wal");
        ship(1);
        open();
        EXPECT_EQ(verses(working()), 8);
        EXPECT_EQ(read_file(backup()), good_backup);
        EXPECT_EQ(user_rows(backup()), before);
    }
}

TEST_F(RefreshSafetyTest, ReaderHoldingATransactionPostponesTheRefreshAndLosesNothing) {
    start_with_study_data();
    // Another program (a backup tool, say) reads the working copy in a transaction.
    auto reader = Process::start({.argv = {"sqlite3", "-batch", working().string()}, .pipe_stdin = true});
    ASSERT_TRUE(reader) << reader.error().text;
    ASSERT_TRUE(reader->write_stdin("BEGIN;\nSELECT COUNT(*) FROM notes;\n"));
    ASSERT_EQ(reader->read_line(), std::optional<std::string>("3"));
    testing::add_note_left_in_log(working(), "written while it reads");
    const json before = user_rows(working());

    ship(1);
    const auto lines = open();
    EXPECT_NE(lines.find("[db] Cached DB is open in another program; the update waits for the next start\n"
                         "[db] Database opened with 7 verses\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(user_rows(working()), before);

    reader->close_stdin();
    EXPECT_TRUE(reader->wait().success());
    make_shipped_newer();
    EXPECT_NE(open().find("[db] Restored user data from prior install\n"), std::string::npos);
    EXPECT_EQ(verses(working()), 8);
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_EQ(user_rows(backup()), before);
}

TEST_F(RefreshSafetyTest, DataFolderWhoseNameIsNoUtf8) {
    use_data_folder(folder / "caf\xe9 \xff\xfe" / "org.lectaria.Lectaria");
    const json before = start_with_study_data();
    ship(1);
    const auto lines = open();
    EXPECT_NE(lines.find("[db] Restored user data from prior install\n"), std::string::npos) << lines;
    EXPECT_EQ(verses(working()), 8);
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_EQ(user_rows(backup()), before);
    EXPECT_FALSE(fs::exists(userdata()));
}

TEST_F(RefreshSafetyTest, LeftoverUserDataIsRestoredAtTheNextStart) {
    const json before = start_with_study_data();
    // As an earlier version left it when it ended between the copy and the
    // restore: a fresh working copy without the user's rows, and their copy.
    {
        auto connection = open_or_fail(working());
        exec_or_fail(connection, "VACUUM INTO '" + userdata().string() + "'");
    }
    for (const char* file : {"lectaria.db", "lectaria.db-wal", "lectaria.db-shm"}) {
        fs::remove(data() / file);
    }
    fs::copy_file(shipped(), working());
    fs::last_write_time(shipped(), fs::last_write_time(working()));

    const auto lines = open();
    EXPECT_NE(lines.find("[db] Restored user data from prior install\n[db] Database opened with 7 verses\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_FALSE(fs::exists(userdata()));
}

TEST_F(RefreshSafetyTest, DamagedUserDataIsKeptAsideAndTheRefreshGoesOn) {
    const json before = start_with_study_data();
    write_file(userdata(), std::string(5000, 'x'));
    ship(1);
    const auto lines = open();
    EXPECT_NE(lines.find("[db] WARNING: failed to restore user data: file is not a database\n"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[db] lectaria.db.userdata is damaged (file is not a database), kept as " +
                         userdata().string() + ".damaged-"),
              std::string::npos)
        << lines;
    EXPECT_EQ(verses(working()), 8);
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_FALSE(fs::exists(userdata()));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(data())) {
        if (entry.path().filename().string().starts_with("lectaria.db.userdata.damaged-")) {
            kept.push_back(read_file(entry.path()));
        }
    }
    EXPECT_EQ(kept, std::vector<std::string>{std::string(5000, 'x')});
}

// A row the new copy cannot take (a text id) is one the study commands could
// not read either: the old copy is kept aside whole, the other rows go on, and
// the user is told of the row left out.
TEST_F(RefreshSafetyTest, ATableThatCannotBeCopiedKeepsTheOldWorkingCopyAside) {
    start_with_study_data();
    {
        auto connection = open_or_fail(working());
        exec_or_fail(connection,
                     "DROP TABLE notes; CREATE TABLE notes (id TEXT, verse_id INTEGER, text TEXT);"
                     "INSERT INTO notes VALUES ('abc', 1, 'text id');");
    }
    const std::string old_bytes = read_file(working());
    ship(1);
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    EXPECT_NE(lines.find("[db] Cached DB is damaged (the table notes holds values of the wrong kind)"),
              std::string::npos)
        << lines;
    EXPECT_EQ(verses(working()), 8);
    ASSERT_TRUE(state);
    const auto recovery = (*state)->take_recovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->dropped, 1);
    EXPECT_EQ(read_file(recovery->kept_as), old_bytes);
    auto connection = open_or_fail(recovery->kept_as);
    EXPECT_EQ(integer_or_fail(connection, "SELECT COUNT(*) AS n FROM notes WHERE id = 'abc'"), 1);
}

TEST_F(RefreshSafetyTest, FilesArePrivateToTheirOwner) {
    auto mode = [](const fs::path& path) {
        struct stat facts {};
        EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
        return facts.st_mode & 0777;
    };
    start_with_study_data();
    ship(1);
    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    (void)open(&state);
    ASSERT_TRUE(state);
    EXPECT_EQ(mode(data()), 0700u);
    for (const char* file : {"lectaria.db", "lectaria.db-wal", "lectaria.db-shm", "lectaria.db.backup"}) {
        EXPECT_EQ(mode(data() / file), 0600u) << file;
    }
    state = make_error("closed");

    // As an earlier version left them: readable by every local user.
    fs::permissions(data(), fs::perms(0755));
    fs::permissions(working(), fs::perms(0644));
    fs::permissions(backup(), fs::perms(0644));
    write_file(data() / "lectaria.db.tmp-Ab12Cd", "left by a crash");
    write_file(data() / "lectaria.db.backup.tmp-Ef34Gh-journal", "left by a crash");
    write_file(data() / "notes.txt", "not ours to remove");
    open();
    EXPECT_EQ(mode(data()), 0700u);
    EXPECT_EQ(mode(working()), 0600u);
    EXPECT_EQ(mode(backup()), 0600u);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(fs::exists(data() / "notes.txt"));
}

// A full disk, on a small file system of its own: needs the right to mount,
// which the tests have as root (as in CI).
class FullDiskTest : public RefreshSafetyTest {
protected:
    void SetUp() override {
        disk_ = folder / "disk";
        fs::create_directories(disk_);
        auto mounted = run_process({.argv = {"mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", disk_.string()}});
        if (!mounted || !mounted->status.success()) {
            GTEST_SKIP() << "cannot mount a small file system here: "
                         << (mounted ? mounted->output : mounted.error().text);
        }
        mounted_ = true;
        use_data_folder(disk_ / "org.lectaria.Lectaria");
    }

    void TearDown() override {
        if (mounted_) {
            (void)run_process({.argv = {"umount", "-l", disk_.string()}});
        }
    }

    // Fills the disk until `room` bytes are left.
    void leave_room(std::uintmax_t room) {
        const auto space = fs::space(disk_);
        ASSERT_GT(space.available, room);
        write_file(filler(), std::string(space.available - room, 'f'));
    }
    fs::path filler() const { return disk_ / "filler"; }

    fs::path disk_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, IsReportedAsSuchAndReplacesNothing) {
    const json before = start_with_study_data();
    ship(1);
    open();
    const std::string good_backup = read_file(backup());
    const auto shipped_size = fs::file_size(shipped());

    for (const auto& [where, room] : {std::pair{"no room for the new copy", std::uintmax_t{0}},
                                      std::pair{"no room for the backup", shipped_size + 8192}}) {
        SCOPED_TRACE(where);
        ship(2);
        leave_room(room);
        Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
        const auto lines = open(&state);
        ASSERT_FALSE(state) << lines;
        const std::string text = state.error().text;
        EXPECT_TRUE(text.find("No space left on device") != std::string::npos ||
                    text.find("database or disk is full") != std::string::npos)
            << text;
        fs::remove(filler());
        EXPECT_EQ(verses(working()), 8);
        EXPECT_EQ(user_rows(working()), before);
        EXPECT_EQ(read_file(backup()), good_backup);
        EXPECT_FALSE(fs::exists(userdata()));
        EXPECT_TRUE(temporaries().empty());
    }

    ship(2);
    open();
    EXPECT_EQ(verses(working()), 9);
    EXPECT_EQ(user_rows(working()), before);
}

}  // namespace
}  // namespace lectaria
