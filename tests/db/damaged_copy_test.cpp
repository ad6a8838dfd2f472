// A working copy damaged by a power cut or a disk fault: junk in place of the
// file, the file cut short, a page of the notes overwritten. The next start
// opens the library, gives back every row that can still be read (with its id,
// from the damaged copy or else from ".backup"), keeps the damaged file aside
// and tells so once; the start after it is clean. A start killed at any step of
// that leaves the damaged copy in place or the recovered one, never less.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "db/open_database.h"
#include "db/row_queries.h"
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
using testing::integer_or_fail;
using testing::open_or_fail;
using testing::random_bytes;
using testing::read_file;
using testing::user_rows;
using testing::write_file;

// The key of each user table's rows in user_rows' answer.
const char* key_column(const std::string& table) { return table == "settings" ? "key" : "id"; }

// The rows of `all` that a lookup by key still reads from the damaged file,
// without writing to it: what was on pages the damage spared.
json rows_still_readable(const fs::path& damaged, const json& all) {
    json readable = json::object();
    auto connection = Connection::open_read_only(damaged.string());
    for (const auto& [table, rows] : all.items()) {
        readable[table] = json::array();
        for (const auto& row : rows) {
            const std::string key = key_column(table);
            auto statement = connection ? connection->prepare("SELECT * FROM " + table + " WHERE " + key + " = ?1")
                                        : Result<Statement>(make_error("no connection"));
            if (!statement) {
                continue;
            }
            const auto& value = row[key];
            const auto bound = value.is_string()
                                   ? statement->bind({std::string_view(value.get_ref<const std::string&>())})
                                   : statement->bind({value.get<std::int64_t>()});
            const auto step = statement->step();
            if (bound && step && *step) {
                readable[table].push_back(row);
            }
        }
    }
    return readable;
}

bool contains_row(const json& rows, const json& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

class DamagedCopyTest : public testing::DataFolderTest {
public:
    // Opens as the set-up hook does and answers the "[db] " lines written meanwhile.
    std::string open(Result<std::unique_ptr<DatabaseState>>* out = nullptr) {
        auto [state, lines] = testing::open_as_at_start(data(), folder / "res");
        EXPECT_TRUE(state) << (state ? "" : state.error().text) << "\n" << lines;
        if (out != nullptr) {
            *out = std::move(state);
        }
        return lines;
    }

    void ship(int extra) { testing::ship_study_library(shipped(), working(), extra); }

    // Study data over many pages of notes, a refresh (so ".backup" holds it all),
    // then one more note that only the write-ahead log holds. Answers the rows
    // of the backup and those of the working copy.
    std::pair<json, json> start_with_study_data() {
        ship(0);
        open();
        {
            testing::CommandHarness commands(working());
            testing::add_study_data(commands);
        }
        {
            auto connection = open_or_fail(working());
            exec_or_fail(connection,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                         "INSERT INTO notes (verse_id, text) SELECT 1 + i % 7, 'note ' || i || ' ' || "
                         "printf('%.150c', 'x') FROM n");
        }
        ship(1);
        open();
        const json in_backup = user_rows(backup());
        testing::add_note_left_in_log(working(), "only in the log");
        return {in_backup, user_rows(working())};
    }

    std::vector<fs::path> damaged_copies() const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("lectaria.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
                copies.push_back(entry.path());
            }
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    // The file offset of a leaf page of the notes in the middle of their tree.
    std::streamoff middle_notes_page() {
        auto connection = open_or_fail(working());
        const auto page_size = integer_or_fail(connection, "PRAGMA page_size");
        const auto leaves =
            integer_or_fail(connection, "SELECT COUNT(*) AS n FROM dbstat WHERE name = 'notes' AND pagetype = 'leaf'");
        EXPECT_GE(leaves, 5);
        const auto page = integer_or_fail(connection,
                                          "SELECT pageno AS n FROM dbstat WHERE name = 'notes' AND pagetype = 'leaf' "
                                          "ORDER BY path LIMIT 1 OFFSET " +
                                              std::to_string(leaves / 2));
        return static_cast<std::streamoff>((page - 1) * page_size);
    }
};

void overwrite(const fs::path& file, std::streamoff offset, const std::string& bytes) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(offset);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Damage {
    const char* name;
    // Damages the working copy; true when the write-ahead log is to go with it.
    void (*apply)(DamagedCopyTest& test);
};

class EveryDamage : public DamagedCopyTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(EveryDamage, OpensTheLibraryGivesBackEveryReadableRowAndKeepsTheDamagedFile) {
    const auto [in_backup, before] = start_with_study_data();
    GetParam().apply(*this);
    const std::string damaged_bytes = read_file(working());
    const json readable = rows_still_readable(working(), before);

    Result<std::unique_ptr<DatabaseState>> state = make_error("not opened");
    const auto lines = open(&state);
    ASSERT_TRUE(state);
    EXPECT_TRUE(lines.find("[db] Cached DB is damaged (") != std::string::npos ||
                lines.find("[db] Cached DB is empty/corrupt (999 bytes), will replace\n") != std::string::npos)
        << lines;
    EXPECT_NE(lines.find("[db] Database opened with 8 verses\n"), std::string::npos) << lines;

    // Every row still readable is back with its id; nothing is made up.
    const json after = user_rows(working());
    for (const auto& [table, rows] : readable.items()) {
        for (const auto& row : rows) {
            EXPECT_TRUE(contains_row(after[table], row)) << table << " " << row.dump();
        }
    }
    for (const auto& [table, rows] : after.items()) {
        for (const auto& row : rows) {
            EXPECT_TRUE(contains_row(before[table], row)) << table << " " << row.dump();
        }
    }
    // What the damaged file gave nothing of comes from the backup.
    if (readable["notes"].empty()) {
        EXPECT_EQ(after, in_backup);
    }

    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), damaged_bytes);
    struct stat facts {};
    ASSERT_EQ(::stat(copies[0].c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    EXPECT_NE(lines.find("; the damaged DB is kept as " + copies[0].string() + "\n"), std::string::npos) << lines;

    const auto recovery = (*state)->take_recovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->kept_as, copies[0].string());
    EXPECT_EQ(recovery->highlights, static_cast<std::int64_t>(after["highlights"].size()));
    EXPECT_EQ(recovery->notes, static_cast<std::int64_t>(after["notes"].size()));
    EXPECT_EQ(recovery->reading_progress, static_cast<std::int64_t>(after["reading_progress"].size()));
    EXPECT_FALSE((*state)->take_recovery());
    state = make_error("closed");

    const auto second = open(&state);
    EXPECT_EQ(second.find("damaged"), std::string::npos) << second;
    EXPECT_FALSE((*state)->take_recovery());
    state = make_error("closed");
    EXPECT_EQ(user_rows(working()), after);
    EXPECT_EQ(damaged_copies(), copies);
}

std::string damage_name(const ::testing::TestParamInfo<Damage>& info) { return info.param.name; }

void junk(DamagedCopyTest& test, std::size_t size) {
    write_file(test.working(), random_bytes(size));
    fs::remove(test.wal());
}

void truncate_to(DamagedCopyTest& test, int percent) {
    fs::resize_file(test.working(), fs::file_size(test.working()) * percent / 100);
}

INSTANTIATE_TEST_SUITE_P(PowerCutsAndDiskFaults, EveryDamage,
                         ::testing::Values(Damage{"Junk999", [](DamagedCopyTest& t) { junk(t, 999); }},
                                           Damage{"Junk1000", [](DamagedCopyTest& t) { junk(t, 1000); }},
                                           Damage{"Junk50000", [](DamagedCopyTest& t) { junk(t, 50000); }},
                                           Damage{"Truncated95", [](DamagedCopyTest& t) { truncate_to(t, 95); }},
                                           Damage{"Truncated50", [](DamagedCopyTest& t) { truncate_to(t, 50); }},
                                           Damage{"Truncated1", [](DamagedCopyTest& t) { truncate_to(t, 1); }},
                                           Damage{"NotesPageOverwritten",
                                                  [](DamagedCopyTest& t) {
                                                      overwrite(t.working(), t.middle_notes_page(), random_bytes(4096));
                                                  }}),
                         damage_name);

TEST_F(DamagedCopyTest, APageOfNotesCostsOnlyTheNotesOnIt) {
    const auto [in_backup, before] = start_with_study_data();
    overwrite(working(), middle_notes_page(), random_bytes(4096));
    open();
    const json after = user_rows(working());
    for (const char* table : {"highlights", "reading_progress", "settings"}) {
        EXPECT_EQ(after[table], before[table]) << table;
    }
    const auto lost = before["notes"].size() - after["notes"].size();
    EXPECT_GT(lost, 0u);
    EXPECT_LT(lost, 40u);                                      // one page of ~200-byte notes
    EXPECT_EQ(after["notes"].back(), before["notes"].back());  // the note only in the log, past the damage
    EXPECT_EQ(after["notes"].front(), before["notes"].front());
}

TEST_F(DamagedCopyTest, UserDataCopyComesBeforeTheBackup) {
    const auto [in_backup, before] = start_with_study_data();
    {
        auto connection = open_or_fail(working());
        exec_or_fail(connection, "VACUUM INTO '" + userdata().string() + "'");
    }
    junk(*this, 5000);
    open();
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_FALSE(fs::exists(userdata()));
}

TEST_F(DamagedCopyTest, TheNewestThreeDamagedCopiesAreKept) {
    start_with_study_data();
    std::vector<std::string> damaged;
    for (std::size_t size : {2000, 3000, 4000, 5000}) {
        junk(*this, size);
        damaged.push_back(read_file(working()));
        open();
    }
    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(read_file(copies[i]).size(), damaged[i + 1].size()) << copies[i];
    }
}

// An old kept copy that holds a row the working copy lacks outlives any number
// of later damaged starts; one that holds nothing more goes.
TEST_F(DamagedCopyTest, AKeptCopyThatHoldsAMissingRowIsNeverPruned) {
    start_with_study_data();
    const fs::path holding = data() / "lectaria.db.damaged-20000101-000000";
    const fs::path empty = data() / "lectaria.db.damaged-20000101-000001";
    fs::copy_file(working(), holding);
    {
        auto connection = open_or_fail(holding);
        exec_or_fail(connection, "INSERT INTO notes (verse_id, text) VALUES (1, 'only in the old copy')");
    }
    write_file(empty, random_bytes(3000));
    for (std::size_t size : {2000, 3000, 4000, 5000}) {
        junk(*this, size);
        open();
    }
    EXPECT_TRUE(fs::exists(holding));
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_EQ(damaged_copies().size(), 4u);
}

TEST_F(DamagedCopyTest, DamagedBackupMetByARefreshIsKeptAside) {
    const auto [in_backup, before] = start_with_study_data();
    write_file(backup(), random_bytes(6000));
    ship(2);
    const auto lines = open();
    EXPECT_NE(lines.find("[db] lectaria.db.backup is damaged (file is not a database), kept as "), std::string::npos)
        << lines;
    EXPECT_EQ(user_rows(working()), before);
    EXPECT_EQ(user_rows(backup()), before);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(data())) {
        if (entry.path().filename().string().starts_with("lectaria.db.backup.damaged-")) {
            kept.push_back(read_file(entry.path()));
        }
    }
    EXPECT_EQ(kept, std::vector<std::string>{random_bytes(6000)});
}

// Each case: the step at which a start that recovers is killed.
class KilledWhileRecovering : public DamagedCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KilledWhileRecovering, LeavesTheDamagedCopyOrTheRecoveredOne) {
#ifndef LECTARIA_FAULT_POINTS
    GTEST_SKIP() << "the named steps exist in test builds only (-DLECTARIA_TEST_BUILD=ON)";
#endif
    const auto [in_backup, before] = start_with_study_data();
    overwrite(working(), middle_notes_page(), random_bytes(4096));
    const std::string damaged_bytes = read_file(working());
    const std::string damaged_log = read_file(wal());
    const json readable = rows_still_readable(working(), before);
    auto start = [&](const std::map<std::string, std::string>& environment) {
        return start_ipc_tool({environment, "{\"cmd\": \"take_recovery_notice\", \"args\": {}}\n", std::nullopt});
    };

    const auto killed = start({{"LECTARIA_FAULT_STEP", GetParam()}});
    ASSERT_FALSE(killed.status.exited_normally) << killed.stderr_text;
    ASSERT_EQ(killed.status.signal, SIGKILL);
    if (read_file(working()) == damaged_bytes) {
        EXPECT_EQ(read_file(wal()), damaged_log);
    } else {
        EXPECT_EQ(user_rows(working())["notes"].size(), readable["notes"].size());
    }

    // Killed at any step, the next start still tells the user, once.
    const auto next = start({});
    ASSERT_TRUE(next.status.success()) << next.stderr_text;
    ASSERT_EQ(next.answers.size(), 1u);
    ASSERT_TRUE(next.answers[0]["ok"].is_object()) << next.answers[0].dump();
    EXPECT_EQ(next.answers[0]["ok"]["kept_as"], damaged_copies().at(0).string());
    const json after = user_rows(working());
    EXPECT_EQ(after, readable);
    const auto copies = damaged_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), damaged_bytes);
    EXPECT_EQ(read_file(fs::path(copies[0].string() + "-wal")), damaged_log);

    const auto clean = start({});
    ASSERT_TRUE(clean.status.success()) << clean.stderr_text;
    const std::vector<json> nothing_to_tell = {json{{"ok", nullptr}}};
    EXPECT_EQ(clean.answers, nothing_to_tell);
    EXPECT_EQ(user_rows(working()), after);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledWhileRecovering,
                         ::testing::Values("damaged-copy-kept", "damaged-copy-rows-recovered", "damaged-copy-replaced"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace lectaria
