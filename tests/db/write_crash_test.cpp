// Starts killed while they write: the developer tool lectaria-ipc, in a process
// of its own, is sent a stream of every kind of study write and killed with
// SIGKILL at a random moment, as a power cut would. The next start keeps the
// working copy it finds (no damage reported, nothing kept aside, nothing
// replaced), with every answered write in it and the one in flight applied
// whole or not at all.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "db/row_queries.h"
#include "support/data_folder_test.h"
#include "support/fixture_database.h"
#include "support/ipc_tool.h"
#include "support/study_data.h"
#include "support/study_fixture.h"

namespace lectaria {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The study data as the user sees it.
struct Study {
    std::map<std::int64_t, std::string> notes;
    std::map<std::int64_t, std::int64_t> highlights;  // id: verse
    // The chapter alone is enough as a key because the writes below all use one volume and book.
    std::map<std::int64_t, std::int64_t> progress;    // chapter: last verse
    std::map<std::string, std::string> settings;
    bool operator==(const Study&) const = default;
};

// Opens a connection of its own, so call it only when no tool process is running and after the
// start under test, which should be the first to meet the log a kill left.
Study read_study(const fs::path& working) {
    auto connection = testing::open_or_fail(working);
    auto rows = [&](const char* sql) {
        // Columns are matched by position, and the numbers are cast to text in the SQL, so one
        // pair of text columns serves all four queries; the callers turn ids back with stoll.
        auto list = query_list(connection, sql, {}, {{"a", ColumnKind::Text}, {"b", ColumnKind::Text}});
        EXPECT_TRUE(list) << sql << ": " << list.error().text;
        // A failed query is recorded as a test failure and read as no rows, so the caller's loops
        // still run.
        return list ? *list : json::array();
    };
    Study study;
    for (const auto& row : rows("SELECT CAST(id AS TEXT), text FROM notes")) {
        study.notes[std::stoll(row["a"].get<std::string>())] = row["b"];
    }
    for (const auto& row : rows("SELECT CAST(id AS TEXT), CAST(verse_id AS TEXT) FROM highlights")) {
        study.highlights[std::stoll(row["a"].get<std::string>())] = std::stoll(row["b"].get<std::string>());
    }
    for (const auto& row : rows("SELECT CAST(chapter AS TEXT), CAST(last_verse AS TEXT) FROM reading_progress")) {
        study.progress[std::stoll(row["a"].get<std::string>())] = std::stoll(row["b"].get<std::string>());
    }
    for (const auto& row : rows("SELECT key, value FROM settings")) {
        study.settings[row["a"]] = row["b"];
    }
    return study;
}

std::string describe(const Study& study) {
    // Starts as null and becomes an object at the first key, so a kind without rows is left out,
    // except settings, which is set in any case.
    json text;
    for (const auto& [id, note] : study.notes) {
        text["notes"][std::to_string(id)] = note;
    }
    for (const auto& [id, verse] : study.highlights) {
        text["highlights"][std::to_string(id)] = verse;
    }
    for (const auto& [chapter, verse] : study.progress) {
        text["progress"][std::to_string(chapter)] = verse;
    }
    text["settings"] = study.settings;
    return text.dump();
}

// One request and what it does to the study data; an added row's id comes
// from the answer, or, for the write in flight, from the row found afterwards.
struct Write {
    std::string request;
    // Gets no id when the answer carries none; the adds then change nothing, and the other kinds
    // ignore it.
    std::function<void(Study&, std::optional<std::int64_t> id)> apply;
};

// The newline ends the request, so requests can simply be joined into one stream.
std::string request(const char* command, const json& args) {
    return json{{"cmd", command}, {"args", args}}.dump() + "\n";
}

// Every kind of study write, four of each, on the rows there are now.
std::vector<Write> writes_for(const Study& study, int round) {
    // The ids are taken before the round, in ascending order, so edits and removals name rows that
    // exist already and never one added by the same stream.
    std::vector<Write> writes;
    std::vector<std::int64_t> notes;
    for (const auto& [id, text] : study.notes) {
        notes.push_back(id);
    }
    std::vector<std::int64_t> highlights;
    for (const auto& [id, verse] : study.highlights) {
        highlights.push_back(id);
    }
    for (int i = 0; i < 4; ++i) {
        // Differs for each round and step, as in "3-2", so a lost or stale text or setting shows
        // up in the comparison.
        const std::string tag = std::to_string(round) + "-" + std::to_string(i);
        const std::int64_t verse = 1 + (round + i) % 5;
        writes.push_back({request("add_note", {{"verseId", verse}, {"text", "note " + tag}}),
                          [tag](Study& s, std::optional<std::int64_t> id) {
                              if (id) {
                                  s.notes[*id] = "note " + tag;
                              }
                          }});
        writes.push_back({request("add_highlight", {{"verseId", verse}, {"color", "gold"}}),
                          [verse](Study& s, std::optional<std::int64_t> id) {
                              if (id) {
                                  s.highlights[*id] = verse;
                              }
                          }});
        // Edits go from the newest note down and removals from the oldest up; the condition keeps
        // them from meeting. With four notes, step 0 edits index 3 and removes 0, step 1 edits 2
        // and removes 1, and step 2 stops because 4 > 5 is false.
        if (notes.size() > 2 * static_cast<std::size_t>(i) + 1) {
            const std::int64_t edited = notes[notes.size() - 1 - static_cast<std::size_t>(i)];
            const std::int64_t removed = notes[static_cast<std::size_t>(i)];
            writes.push_back({request("update_note", {{"id", edited}, {"text", "edited " + tag}}),
                              [edited, tag](Study& s, auto) { s.notes[edited] = "edited " + tag; }});
            writes.push_back(
                {request("delete_note", {{"id", removed}}), [removed](Study& s, auto) { s.notes.erase(removed); }});
        }
        if (highlights.size() > static_cast<std::size_t>(i)) {
            const std::int64_t removed = highlights[static_cast<std::size_t>(i)];
            writes.push_back({request("remove_highlight", {{"id", removed}}),
                              [removed](Study& s, auto) { s.highlights.erase(removed); }});
        }
        // The four saves of a round overwrite one row with a rising verse: round 4 writes verses
        // 4, 5, 6 and 7 to chapter 2.
        const std::int64_t chapter = 1 + round % 3;
        writes.push_back(
            {request("save_reading_progress",
                     {{"volumeAbbr", "bom"}, {"bookTitle", "Alma"}, {"chapter", chapter}, {"lastVerse", i + round}}),
             [chapter, last = i + round](Study& s, auto) { s.progress[chapter] = last; }});
        const std::string key = i % 2 == 0 ? "ttsVoice" : "journeyData";
        writes.push_back({request("set_setting", {{"key", key}, {"value", tag}}),
                          [key, tag](Study& s, auto) { s.settings[key] = tag; }});
    }
    return writes;
}

// The id of a row `after` holds that `before` does not.
template <typename Map>
std::optional<std::int64_t> new_id(const Map& before, const Map& after) {
    // Takes the lowest new id. A second new row would be passed over here but still make the
    // caller's comparison fail.
    for (const auto& [id, value] : after) {
        if (!before.contains(id)) {
            return id;
        }
    }
    return std::nullopt;
}

class WriteCrashTest : public testing::DataFolderTest {};

// Each round replays the answered requests on a model of the study data, then compares the model
// with the file after the next start. Only two states pass: the model itself, or the model plus
// the first unanswered write.
TEST_F(WriteCrashTest, RandomKillsDuringEveryKindOfWriteAreNoDamageAndLoseNoAnsweredWrite) {
    testing::ship_study_library(shipped(), working(), 0);
    ASSERT_TRUE(start_ipc_tool({}).status.success());
    // No start refreshes: the working copy is the one the first start made.
    fs::last_write_time(shipped(), fs::last_write_time(working()) - std::chrono::hours(1));
    // Keeps the inode of the first working copy; a file put in its place later would have another
    // one, even with equal contents.
    struct stat made {};
    ASSERT_EQ(::stat(working().c_str(), &made), 0);

    Study study = read_study(working());
    std::string stream;
    for (const auto& write : writes_for(study, 0)) {
        stream += write.request;
    }
    // Kills are spread over one and a half times what a whole stream takes here.
    const auto timed_start = std::chrono::steady_clock::now();
    // This run has no kill time, so it goes to its end and also leaves the first rows for later
    // rounds to edit and remove.
    const auto timed = start_ipc_tool({{}, stream, std::nullopt});
    // The time includes starting the process. If the run takes 200 ms, kills fall between 0 and
    // 300 ms, so some can hit the start itself and some come after the last answer.
    const auto span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed_start) * 3 / 2;
    ASSERT_TRUE(timed.status.success()) << timed.stderr_text;
    study = read_study(working());

    // The seed is fixed but the span is measured, so the kill moments still differ from run to
    // run.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<std::int64_t> moment(0, span.count());
    constexpr int kKills = 30;
    int in_flight_applied = 0;
    int cut_short = 0;
    for (int round = 1; round <= kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto writes = writes_for(study, round);
        stream.clear();
        for (const auto& write : writes) {
            stream += write.request;
        }
        const auto killed = start_ipc_tool({{}, stream, std::chrono::microseconds(moment(random))});
        cut_short += killed.answers.size() < writes.size() ? 1 : 0;
        Study answered = study;
        for (std::size_t i = 0; i < killed.answers.size(); ++i) {
            // Answers come in the order of the requests, so answer i belongs to write i.
            ASSERT_TRUE(killed.answers[i].contains("ok")) << killed.answers[i].dump() << "\n" << writes[i].request;
            const json& ok = killed.answers[i]["ok"];
            writes[i].apply(answered, ok.is_object() && ok.contains("id") ? std::optional(ok["id"].get<std::int64_t>())
                                                                          : std::nullopt);
        }

        // Has to run before read_study, whose own connection could otherwise recover the log first
        // and hide what a start makes of it. A null answer means there is no recovery to tell the
        // user of.
        const auto next = start_ipc_tool({{}, request("take_recovery_notice", json::object()), std::nullopt});
        ASSERT_TRUE(next.status.success()) << next.stderr_text;
        const std::vector<json> nothing_to_tell = {json{{"ok", nullptr}}};
        ASSERT_EQ(next.answers, nothing_to_tell) << next.stderr_text;
        EXPECT_EQ(next.stderr_text.find("damaged"), std::string::npos) << next.stderr_text;
        EXPECT_EQ(next.stderr_text.find("kept"), std::string::npos) << next.stderr_text;
        struct stat now {};
        ASSERT_EQ(::stat(working().c_str(), &now), 0);
        ASSERT_EQ(now.st_ino, made.st_ino) << "the working copy was replaced";

        const Study after = read_study(working());
        // Holds when the kill came between writes, when the write in flight left no trace, or when
        // the whole stream was answered.
        if (after == answered) {
            study = after;
            continue;
        }
        // The write in flight, applied whole.
        ASSERT_LT(killed.answers.size(), writes.size())
            << "a change nobody asked for: " << describe(after) << "\nanswered: " << describe(answered);
        Study applied = answered;
        // A new note or highlight gives the id of an add in flight; for the other kinds neither
        // map has a new key and the id stays empty.
        const std::optional<std::int64_t> id = new_id(answered.notes, after.notes).has_value()
                                                   ? new_id(answered.notes, after.notes)
                                                   : new_id(answered.highlights, after.highlights);
        // The number of answers is the index of the first unanswered write: after 10 answers,
        // writes 0 to 9 are in the model and write 10 is tried. A second unanswered write found in
        // the file would fail the comparison.
        writes[killed.answers.size()].apply(applied, id);
        ASSERT_TRUE(after == applied) << "an answered write is lost or undone: " << describe(after)
                                      << "\nanswered: " << describe(answered)
                                      << "\nin flight: " << writes[killed.answers.size()].request;
        ++in_flight_applied;
        // The next round builds on what the file really holds, so its edits and removals name
        // existing ids.
        study = after;
    }
    // The counts are printed and not checked, as they depend on the speed of the machine; they
    // show whether the kills fell among the writes at all.
    std::cout << "[ random kills ] " << cut_short << " of " << kKills << " starts killed before their last answer; "
              << in_flight_applied << " had the write in flight applied\n";
    // Looks once after all rounds, since a copy set aside in any of them would still be expected
    // in the folder.
    for (const auto& entry : fs::directory_iterator(data())) {
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace lectaria
