#include "db/working_copy_judgement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "db/migrations.h"
#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using testing::exec_or_fail;
using testing::TempFolder;

// A crash leaves the working copy and its log as they stood at that moment: a
// copy of both taken while the connection is still open stands for it.
TEST(WorkingCopyJudgement, TheLogACrashLeavesAfterAnEditOrARemovalIsTheCopysOwn) {
    struct Case {
        const char* what;
        const char* change;
    };
    for (const Case& change : {Case{"an added note", "INSERT INTO notes (verse_id, text) VALUES (2, 'new')"},
                               Case{"an edited note", "UPDATE notes SET text = 'after' WHERE verse_id = 1"},
                               Case{"a removed highlight", "DELETE FROM highlights WHERE verse_id = 1"},
                               Case{"a changed setting", "UPDATE settings SET value = 'dark' WHERE key = 'theme'"}}) {
        TempFolder live;
        TempFolder crashed;
        const fs::path working = live / "lectaria.db";
        testing::make_content_database(working);
        {
            auto connection = open_migrated(working);
            ASSERT_TRUE(connection) << connection.error().text;
            exec_or_fail(*connection,
                         "INSERT INTO notes (verse_id, text) VALUES (1, 'before');"
                         "INSERT INTO highlights (verse_id, color) VALUES (1, 'gold');"
                         "INSERT INTO settings (key, value) VALUES ('theme', 'light');");
        }
        auto connection = open_migrated(working);
        ASSERT_TRUE(connection) << connection.error().text;
        exec_or_fail(*connection, change.change);
        fs::copy_file(working, crashed / "lectaria.db");
        fs::copy_file(live / "lectaria.db-wal", crashed / "lectaria.db-wal");

        const auto judgement = judge_working_copy(WorkingFiles(crashed.path()));
        EXPECT_EQ(judgement.verdict, Judgement::Verdict::Sound) << change.what << ": " << judgement.why;
    }
}

// A copy made before the identity row, as earlier versions left it: a log
// after a crash that only adds to the file is its own, and a log that hides
// rows of the file is not. Its first opening by this version gives it the row
// and puts it into the file, so a removal left by a later crash is its own.
TEST(WorkingCopyJudgement, ACopyOlderThanItsIdentityIsJudgedByItsRowsUntilItsFirstOpening) {
    struct Case {
        const char* what;
        bool opened_first;
        const char* left_in_log;
        Judgement::Verdict verdict;
    };
    for (const Case& c : {
             Case{"its first opening", true, nullptr, Judgement::Verdict::Sound},
             Case{"a note added", false, "INSERT INTO notes (verse_id, text) VALUES (2, 'added')",
                  Judgement::Verdict::Sound},
             Case{"a log hiding a note", false, "DELETE FROM notes", Judgement::Verdict::Damaged},
             Case{"a note removed after its first opening", true, "DELETE FROM notes", Judgement::Verdict::Sound},
         }) {
        TempFolder live;
        TempFolder crashed;
        const fs::path working = live / "lectaria.db";
        testing::make_content_database(working);
        {
            auto connection = Connection::open(working.string());
            ASSERT_TRUE(connection) << connection.error().text;
            ASSERT_TRUE(run_migrations(*connection));
            exec_or_fail(*connection, "INSERT INTO notes (verse_id, text) VALUES (1, 'before')");
        }
        auto opened = c.opened_first ? open_with_pragmas(working) : Connection::open(working.string());
        ASSERT_TRUE(opened) << opened.error().text;
        if (c.left_in_log != nullptr) {
            exec_or_fail(*opened,
                         std::string("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; ") + c.left_in_log);
        }
        fs::copy_file(working, crashed / "lectaria.db");
        fs::copy_file(live / "lectaria.db-wal", crashed / "lectaria.db-wal");

        const auto judgement = judge_working_copy(WorkingFiles(crashed.path()));
        EXPECT_EQ(judgement.verdict, c.verdict) << c.what << ": " << judgement.why;
    }
}

}  // namespace
}  // namespace lectaria
