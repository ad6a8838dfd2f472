// A data folder in a state no clean run leaves: a FIFO, a folder or an
// unreadable file where a database file belongs, another database's log or an
// earlier copy's beside the working copy, values of the wrong kind in the study
// tables, a content table that never ends. Each start runs as the program's own
// process, the developer tool, under a time limit that ends a hanging start as
// a failure. It ends with every row that any file still held in the working
// copy, or with the bytes kept aside and the user told.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/process.h"
#include "support/data_folder_test.h"
#include "support/fixture_database.h"
#include "support/ipc_tool.h"
#include "support/study_data.h"
#include "support/study_fixture.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::exec_or_fail;
using testing::open_or_fail;
using testing::read_file;
using testing::user_rows;

constexpr std::chrono::seconds kStartBound{20};
constexpr int kOtherUser = 65534;

class HostileDataFolder : public testing::DataFolderTest {
public:
    // The working copy of the first start, before any study data.
    fs::path earlier() const { return folder / "earlier" / "lectaria.db"; }

    testing::IpcToolRun start(const std::string& requests, std::optional<int> as_user = std::nullopt) {
        return start_ipc_tool({{}, requests, std::nullopt, kStartBound, as_user});
    }

    // Permission bits deny root nothing: as root, the data folder goes to
    // another user, who then starts the program.
    std::optional<int> user_whom_permission_bits_bind() {
        if (::geteuid() != 0) {
            return std::nullopt;
        }
        for (const fs::path& path : {folder.path(), folder / "xdg", folder / "res", folder / "res" / "data"}) {
            fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
        }
        EXPECT_EQ(::lchown((folder / "xdg").c_str(), kOtherUser, kOtherUser), 0);
        for (const auto& entry : fs::recursive_directory_iterator(folder / "xdg")) {
            EXPECT_EQ(::lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0) << entry.path();
        }
        EXPECT_EQ(::lchown((folder / "stderr.txt").c_str(), kOtherUser, kOtherUser), 0);
        return kOtherUser;
    }

    // Study data in the working copy, a refresh so that ".backup" holds it too,
    // and a clean end: no log beside the working copy.
    json start_with_study_data() {
        testing::ship_study_library(shipped(), working(), 0);
        EXPECT_TRUE(start("").status.success());
        fs::create_directories(earlier().parent_path());
        fs::copy_file(working(), earlier());
        {
            testing::CommandHarness commands(working());
            testing::add_study_data(commands);
        }
        testing::ship_study_library(shipped(), working(), 1);
        EXPECT_TRUE(start("").status.success());
        EXPECT_FALSE(fs::exists(wal()));
        // No later start refreshes.
        fs::last_write_time(shipped(), fs::last_write_time(working()));
        return user_rows(working());
    }

    std::vector<fs::path> kept_aside(const std::string& name) const {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(data())) {
            const std::string file = entry.path().filename().string();
            if (file.starts_with(name + ".damaged-") && !file.ends_with("-wal") && !file.ends_with("-shm")) {
                kept.push_back(entry.path());
            }
        }
        return kept;
    }
};

void make_fifo(const fs::path& path) {
    fs::remove_all(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void make_folder(const fs::path& path) {
    fs::remove_all(path);
    fs::create_directories(path / "inside");
}

// Runs `sql` on the database and leaves what it wrote in the log, as a crash does.
void run_left_in_log(const fs::path& database, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(raw, ("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; " + sql).c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// The log of another database, a library without study tables whose schema
// changed, laid beside the working copy.
void lay_foreign_log(HostileDataFolder& test) {
    const fs::path other = test.folder / "other" / "lectaria.db";
    fs::create_directories(other.parent_path());
    testing::make_content_database(other, 5);
    run_left_in_log(other,
                    "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, at TEXT);"
                    "INSERT INTO bookmarks (at) VALUES ('elsewhere');");
    fs::copy_file(fs::path(other.string() + "-wal"), test.wal(), fs::copy_options::overwrite_existing);
}

// The log of an earlier working copy, from before the study data, left beside
// the copy the user put back, which has every row in the file itself.
void lay_stale_log(HostileDataFolder& test) {
    const fs::path earlier = test.earlier();
    run_left_in_log(earlier,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                    "INSERT INTO notes (verse_id, text) SELECT 1, 'stale ' || i FROM n;");
    fs::copy_file(fs::path(earlier.string() + "-wal"), test.wal(), fs::copy_options::overwrite_existing);
    fs::remove(test.shm());
}

// One value of the wrong kind in each study table, beside the good rows.
void add_wrong_kinds(HostileDataFolder& test) {
    auto connection = open_or_fail(test.working());
    exec_or_fail(connection,
                 "INSERT INTO highlights (verse_id, color) VALUES (1, x'676f6c64');"
                 "INSERT INTO notes (verse_id, text) VALUES ('three', 'a note on no verse id');"
                 "INSERT INTO reading_progress (volume_abbr, book_title, chapter) VALUES ('bom', 'Alma', 'x');"
                 "INSERT INTO settings (key, value) VALUES ('theme', x'6461726b');");
}

void make_verses_endless(HostileDataFolder& test) {
    auto connection = open_or_fail(test.working());
    exec_or_fail(connection,
                 "ALTER TABLE verses RENAME TO verses_before;"
                 "CREATE VIEW verses AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                 "SELECT i AS id, 1 AS chapter_id, 1 AS volume_id, i AS verse_number, 'x' AS text, "
                 "NULL AS reference FROM n;");
}

struct HostileState {
    const char* name;
    std::function<void(HostileDataFolder&)> make;
    // The working copy is replaced from the bundled database and the user told.
    bool told;
    // Rows dropped for holding a value of the wrong kind.
    std::int64_t dropped = 0;
    bool needs_permission_bits = false;
    // A log of another copy brings rows of its own, which stay too.
    bool foreign_rows = false;
    // A study table whose rows only the kept copy holds: what stands in its place is no table.
    const char* only_kept = nullptr;
};

// A view in place of a study table, over its rows.
std::function<void(HostileDataFolder&)> view_as(const std::string& table) {
    return [table](HostileDataFolder& test) {
        auto connection = open_or_fail(test.working());
        exec_or_fail(connection, "ALTER TABLE " + table + " RENAME TO " + table + "_rows; CREATE VIEW " + table +
                                     " AS SELECT * FROM " + table + "_rows;");
    };
}

// Whether every row of `before` is in `after`: highlights and notes by their
// values, since one whose id another row took keeps them under a new id.
bool holds_every_row(const json& after, const json& before) {
    for (const auto& [table, rows] : before.items()) {
        for (auto row : rows) {
            const bool by_values = table == "highlights" || table == "notes";
            const bool found = std::any_of(after[table].begin(), after[table].end(), [&](json other) {
                if (by_values) {
                    other.erase("id");
                    json without_id = row;
                    without_id.erase("id");
                    return other == without_id;
                }
                return other == row;
            });
            if (!found) {
                return false;
            }
        }
    }
    return true;
}

class EveryHostileState : public HostileDataFolder, public ::testing::WithParamInterface<HostileState> {};

TEST_P(EveryHostileState, TheStartEndsWithEveryReadableRowOrTheBytesKeptAndTheUserTold) {
    const HostileState& state = GetParam();
    const json before = start_with_study_data();
    const auto as_user = state.needs_permission_bits ? user_whom_permission_bits_bind() : std::nullopt;
    state.make(*this);
    const bool readable_file =
        fs::is_regular_file(fs::symlink_status(working())) && ::access(working().c_str(), R_OK) == 0;
    const std::string working_bytes = readable_file ? read_file(working()) : std::string();

    const auto run = start(
        "{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n"
        "{\"cmd\": \"get_all_highlights\", \"args\": {}}\n"
        "{\"cmd\": \"get_reading_progress\", \"args\": {}}\n"
        "{\"cmd\": \"get_setting\", \"args\": {\"key\": \"theme\"}}\n",
        as_user);
    ASSERT_TRUE(run.status.success()) << run.stderr_text;
    ASSERT_EQ(run.answers.size(), 4u) << run.stderr_text;
    for (const auto& answer : run.answers) {
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    }

    const json notice = run.answers[0]["ok"];
    if (state.told) {
        ASSERT_TRUE(notice.is_object()) << run.stderr_text;
        EXPECT_EQ(notice["dropped"], state.dropped);
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(notice["kept_as"].get<std::string>()))));
    } else {
        EXPECT_TRUE(notice.is_null()) << notice.dump();
    }
    // Every row is back, with its id; where a log of another copy gave its
    // id to a row of its own, beside it under a new id.
    const json after = user_rows(working());
    if (state.foreign_rows) {
        EXPECT_TRUE(holds_every_row(after, before)) << after.dump() << "\n" << run.stderr_text;
    } else if (state.only_kept != nullptr && before.contains(state.only_kept)) {
        json expected = before;
        expected[state.only_kept] = json::array();
        EXPECT_EQ(after, expected) << run.stderr_text;
    } else {
        EXPECT_EQ(after, before) << run.stderr_text;
    }
    // A working copy replaced keeps its bytes aside as they were.
    if (state.told && readable_file) {
        const auto kept = kept_aside("lectaria.db");
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const fs::path& copy) {
            return read_file(copy) == working_bytes;
        })) << run.stderr_text;
    }

    const auto next = start("{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n", as_user);
    ASSERT_TRUE(next.status.success()) << next.stderr_text;
    const std::vector<json> nothing_to_tell = {json{{"ok", nullptr}}};
    EXPECT_EQ(next.answers, nothing_to_tell);
    EXPECT_EQ(user_rows(working()), after);
}

INSTANTIATE_TEST_SUITE_P(
    States, EveryHostileState,
    ::testing::Values(
        HostileState{"FifoAsWorkingCopy", [](HostileDataFolder& t) { make_fifo(t.working()); }, true},
        HostileState{"FifoAsUserData", [](HostileDataFolder& t) { make_fifo(t.userdata()); }, false},
        HostileState{"FifoAsBackup", [](HostileDataFolder& t) { make_fifo(t.backup()); }, false},
        HostileState{"FifoAsLogIndex", [](HostileDataFolder& t) { make_fifo(t.shm()); }, false},
        HostileState{"FolderAsWorkingCopy", [](HostileDataFolder& t) { make_folder(t.working()); }, true},
        HostileState{"FolderAsLog", [](HostileDataFolder& t) { make_folder(t.wal()); }, false},
        HostileState{"UnreadableWorkingCopy",
                     [](HostileDataFolder& t) { fs::permissions(t.working(), fs::perms::none); }, true, 0, true},
        HostileState{"ForeignLog", lay_foreign_log, true, 0, false, true},
        HostileState{"StaleLogOfAnEarlierCopy", lay_stale_log, true, 0, false, true},
        HostileState{"WrongKindsInEveryStudyTable", add_wrong_kinds, true, 4},
        HostileState{"EndlessVersesView", make_verses_endless, true},
        HostileState{"ViewAsHighlights", view_as("highlights"), true, 0, false, false, "highlights"},
        HostileState{"ViewAsNotes", view_as("notes"), true, 0, false, false, "notes"},
        HostileState{"ViewAsReadingProgress", view_as("reading_progress"), true, 0, false, false, "reading_progress"},
        HostileState{"ViewAsSettings", view_as("settings"), true, 0, false, false, "settings"},
        HostileState{"ViewAsTranslationCache", view_as("translation_cache"), true, 0, false, false,
                     "translation_cache"}),
    [](const ::testing::TestParamInfo<HostileState>& info) { return std::string(info.param.name); });

// A data folder whose name is no UTF-8, a damaged working copy in it: the
// start recovers and tells where the copy is kept, its name read lossily, and
// counts the notes the lists show.
TEST_F(HostileDataFolder, ADataFolderWhoseNameIsNoUtf8WithADamagedCopy) {
    const fs::path odd = folder / "caf\xe9 \xff";
    const fs::path odd_working = odd / "org.lectaria.Lectaria" / "lectaria.db";
    testing::ship_study_library(shipped(), odd_working, 0);
    const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", odd.string()}};
    ASSERT_TRUE(start_ipc_tool({environment, "", std::nullopt}).status.success());
    fs::last_write_time(shipped(), fs::last_write_time(odd_working) - std::chrono::hours(1));
    {
        auto connection = open_or_fail(odd_working);
        exec_or_fail(connection,
                     "INSERT INTO notes (verse_id, text) VALUES (1, 'kept');"
                     "INSERT INTO notes (verse_id, text) VALUES (99999, 'on no verse, kept but never listed');"
                     "INSERT INTO settings (key, value) VALUES ('theme', x'6461726b');");
    }
    const std::string notice_request = "{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n";
    for (int start = 0; start < 2; ++start) {
        const auto run = start_ipc_tool({environment, notice_request, std::nullopt});
        ASSERT_TRUE(run.status.success()) << run.stderr_text;
        ASSERT_EQ(run.answers.size(), 1u) << run.stderr_text;
        if (start == 0) {
            const std::string kept_as = run.answers[0]["ok"]["kept_as"];
            EXPECT_TRUE(kept_as.starts_with((folder / "caf\xef\xbf\xbd \xef\xbf\xbd").string())) << kept_as;
            // The notice counts what the lists show.
            EXPECT_EQ(run.answers[0]["ok"]["notes"], 1);
        } else {
            EXPECT_TRUE(run.answers[0]["ok"].is_null()) << run.answers[0].dump();
        }
    }
    auto recovered = open_or_fail(odd_working);
    EXPECT_EQ(testing::integer_or_fail(recovered, "SELECT COUNT(*) AS n FROM notes WHERE text LIKE '%kept%'"), 2);
}

// Six damages, only the reading progress moving between them: the kept copies
// hold no note or highlight the working copy lacks, so no more than three stay.
TEST_F(HostileDataFolder, KeptCopiesThatHoldNothingMoreThanReadingProgressArePruned) {
    start_with_study_data();
    for (int damage = 0; damage < 6; ++damage) {
        const auto moved = start(
            "{\"cmd\": \"save_reading_progress\", \"args\": {\"volumeAbbr\": \"bom\", "
            "\"bookTitle\": \"Alma\", \"chapter\": " +
            std::to_string(damage + 1) + "}}\n");
        ASSERT_TRUE(moved.status.success()) << moved.stderr_text;
        auto connection = open_or_fail(working());
        exec_or_fail(connection, "INSERT OR REPLACE INTO settings (key, value) VALUES ('theme', x'6461726b')");
        const auto recovered = start("{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n");
        ASSERT_TRUE(recovered.status.success()) << recovered.stderr_text;
        ASSERT_EQ(recovered.answers.size(), 1u);
        const json notice = recovered.answers[0]["ok"];
        ASSERT_TRUE(notice.is_object()) << recovered.stderr_text;
        EXPECT_TRUE(fs::exists(notice["kept_as"].get<std::string>())) << notice.dump() << recovered.stderr_text;
    }
    EXPECT_LE(kept_aside("lectaria.db").size(), 3u);
    for (const auto& entry : fs::directory_iterator(data())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with("-shm") &&
                     entry.path().filename().string().starts_with("lectaria.db.damaged-"))
            << entry.path();
    }
}

// The data folder on a small file system of its own (a tmpfs, as root) with
// less room left than one working copy, a log not the copy's own beside it.
// No row is lost: the start recovers, or stops saying that space is short
// and leaves the files as they were; with room again, every row is there.
class NearlyFullDisk : public HostileDataFolder, public ::testing::WithParamInterface<HostileState> {
protected:
    void TearDown() override {
        if (mounted_) {
            EXPECT_EQ(::umount2(data().c_str(), MNT_DETACH), 0);
        }
    }

    // Moves the data folder onto a small file system and fills it.
    void mount_nearly_full() {
        const fs::path saved = folder / "saved";
        fs::copy(data(), saved, fs::copy_options::recursive);
        ASSERT_EQ(::mount("tmpfs", data().c_str(), "tmpfs", 0, "size=2m,mode=0700"), 0);
        mounted_ = true;
        fs::copy(saved, data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    void fill_leaving(std::uintmax_t room) {
        struct statvfs space {};
        ASSERT_EQ(::statvfs(data().c_str(), &space), 0);
        const std::uintmax_t free = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
        ASSERT_GT(free, room);
        std::ofstream filler(data() / "filler", std::ios::binary);
        filler << std::string(free - room, 'x');
    }

    bool mounted_ = false;
};

TEST_P(NearlyFullDisk, NoRowIsLostAndAStartThatCannotGoOnSaysSpace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const json before = start_with_study_data();
    mount_nearly_full();
    GetParam().make(*this);
    fill_leaving(fs::file_size(working()) / 2);
    const std::string working_bytes = read_file(working());
    const std::string log_bytes = read_file(wal());

    const auto full = start("{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n");
    if (!full.status.success()) {
        EXPECT_NE(full.stderr_text.find("space"), std::string::npos) << full.stderr_text;
        EXPECT_NE(full.stderr_text.find(data().string()), std::string::npos) << full.stderr_text;
        EXPECT_EQ(read_file(working()), working_bytes);
        EXPECT_EQ(read_file(wal()), log_bytes);
    }
    fs::remove(data() / "filler");
    const auto freed = start("{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n");
    ASSERT_TRUE(freed.status.success()) << freed.stderr_text;
    EXPECT_TRUE(holds_every_row(user_rows(working()), before)) << full.stderr_text << freed.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(Logs, NearlyFullDisk,
                         ::testing::Values(HostileState{"ForeignLog", lay_foreign_log, true},
                                           HostileState{"StaleLogOfAnEarlierCopy", lay_stale_log, true}),
                         [](const ::testing::TestParamInfo<HostileState>& info) {
                             return std::string(info.param.name);
                         });

// Another program holds the working copy locked while its log holds a write
// counted as the program counts its own: whose log it is cannot be told. A
// copy of the file and its log is kept before any opening could write the log
// into the only copy, and the start stops naming the file.
TEST_F(HostileDataFolder, AJudgementThatCannotFinishKeepsACopyBeforeTheLogGoesIn) {
    start_with_study_data();
    auto holder = Process::start({.argv = {"sqlite3", "-batch", working().string()}, .pipe_stdin = true});
    ASSERT_TRUE(holder) << holder.error().text;
    ASSERT_TRUE(holder->write_stdin(
        "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN;\nINSERT INTO notes (verse_id, text) VALUES (1, 'held');\n"
        "UPDATE copy_identity SET writes = writes + 1;\nCOMMIT;\nSELECT COUNT(*) FROM notes;\n"));
    ASSERT_TRUE(holder->read_line().has_value());
    const std::string working_bytes = read_file(working());

    const auto run = start("");
    const std::string log_bytes = read_file(wal());
    holder->close_stdin();
    EXPECT_TRUE(holder->wait().success());
    EXPECT_FALSE(run.status.success());
    EXPECT_NE(run.stderr_text.find("cannot be checked"), std::string::npos) << run.stderr_text;
    const auto kept = kept_aside("lectaria.db");
    ASSERT_EQ(kept.size(), 1u) << run.stderr_text;
    EXPECT_EQ(read_file(kept[0]), working_bytes);
    EXPECT_FALSE(log_bytes.empty());
    EXPECT_EQ(read_file(fs::path(kept[0].string() + "-wal")), log_bytes);
}

}  // namespace
}  // namespace lectaria
