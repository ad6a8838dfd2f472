/*
 * Damages the content database on purpose and checks what the commands answer. The parameterized
 * suite runs one SQL statement per case, calls one command and compares the beginning of its
 * error; the plain tests cover a missing table and a lock whose holder failed. Bad values and the
 * missing hymn_verses table fail the command as a whole, with no partial result, but
 * resolve_reference turns a failed query into a not-found answer.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/content_fixture.h"

namespace lectaria {
namespace {

using nlohmann::json;

// One case: the SQL that does the damage, the command called afterwards with its arguments, and
// the text its error must begin with. The name becomes part of the test's name, so it must be
// unique and consist of letters, digits and underscores.
struct BrokenRow {
    const char* name;
    const char* breakage;
    const char* command;
    json arguments;
    const char* error_start;
};

using ContentFailures = testing::LibraryTest<::testing::TestWithParam<BrokenRow>>;

// Only the columns that may be null pass a NULL; a bad value fails the whole command.
TEST_P(ContentFailures, BadValueFailsTheCommand) {
    // The damage comes first, and the command must then read the damaged row or table; a case
    // whose arguments miss it would get no error.
    testing::exec_on(h, GetParam().breakage);
    const std::string error = h.error(GetParam().command, GetParam().arguments);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // InvalidUtf8 depends on it, because its expected text stops where the details of the
    // conversion error begin.
    EXPECT_EQ(error.rfind(GetParam().error_start, 0), 0u) << error;
}

// The index in a message is the zero-based place of the column in the query, and the name is the
// column's name there. Reordering or renaming selected columns therefore changes these texts:
// get_chapter has text at 2 and volume_title at 5. The statement for InvalidUtf8 stores a byte FF,
// which never occurs in valid UTF-8, and casts the value to text so that the type check passes and
// the conversion fails.
INSTANTIATE_TEST_SUITE_P(Cases, ContentFailures,
                         ::testing::Values(BrokenRow{"NullVolumeTitle",
                                                     "UPDATE volumes SET title = NULL WHERE id = 3",
                                                     "get_chapter",
                                                     {{"book", "Alma"}, {"chapter", 32}},
                                                     "Invalid column type Null at index: 5, name: volume_title"},
                                           BrokenRow{"NullBookTitle",
                                                     "UPDATE books SET title = NULL WHERE id = 2",
                                                     "search_lectaria",
                                                     {{"q", "shepherd"}},
                                                     "Invalid column type Null at index: 4, name: book_title"},
                                           BrokenRow{"NullNumChapters",
                                                     "UPDATE books SET num_chapters = NULL WHERE id = 8",
                                                     "get_books",
                                                     {{"volume", "bom"}},
                                                     "Invalid column type Null at index: 3, name: num_chapters"},
                                           BrokenRow{"IntegerVerseText",
                                                     "UPDATE verses SET text = 5 WHERE id = 2",
                                                     "get_chapter",
                                                     {{"book", "Psalms"}, {"chapter", 23}},
                                                     "Invalid column type Integer at index: 2, name: text"},
                                           BrokenRow{"InvalidUtf8",
                                                     "UPDATE verses SET text = CAST(X'4142FF' AS TEXT) WHERE id = 2",
                                                     "get_verse",
                                                     {{"book", "Psalms"}, {"chapter", 23}, {"verse", 1}},
                                                     "Conversion error from type Text at index: 2, "},
                                           BrokenRow{"NullHymnTitle", "UPDATE hymns SET title = NULL WHERE id = 2",
                                                     "get_hymns", json::object(),
                                                     "Invalid column type Null at index: 1, name: title"},
                                           BrokenRow{"NullVerseType",
                                                     "UPDATE hymn_verses SET verse_type = NULL WHERE id = 4",
                                                     "get_hymn",
                                                     {{"id", 3}},
                                                     "Invalid column type Null at index: 1, name: verse_type"},
                                           BrokenRow{"NullSpeaker",
                                                     "UPDATE talks SET speaker = NULL WHERE id = 2",
                                                     "get_related_talks",
                                                     {{"book", "Alma"}, {"chapter", 32}},
                                                     "Invalid column type Null at index: 1, name: speaker"},
                                           BrokenRow{"MissingHymnVerses",
                                                     "DROP TABLE hymn_verses",
                                                     "get_hymn",
                                                     {{"id", 3}},
                                                     "no such table: hymn_verses"}),
                         [](const auto& info) { return std::string(info.param.name); });

using ContentCommands = testing::LibraryTest<>;

// The query fails for want of a table, and the command hides that behind found=false. A poisoned
// lock is treated differently, as the next test shows.
TEST_F(ContentCommands, ReferenceDatabaseFailureReadsAsNotFound) {
    testing::exec_on(h, "DROP TABLE chapters");
    EXPECT_EQ(h.value("resolve_reference", {{"query", "Alma 32"}}), (json{{"found", false}}));
}

TEST_F(ContentCommands, PoisonedLockAnswersItsTextEverywhere) {
    // The lock has to be held while the exception unwinds, since its release during a failure is
    // what poisons it. The exception is caught here because the test needs just that effect.
    try {
        auto lock = h.database().lock();
        throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    // The arguments are ones the commands accept, so the lock is what makes each call fail. Every
    // entry is expected to give the same text, including resolve_reference.
    const std::pair<const char*, json> calls[] = {
        {"get_volumes", json::object()},
        {"get_books", {{"volume", "bom"}}},
        {"get_chapter", {{"book", "Alma"}, {"chapter", 32}}},
        {"get_verse", {{"book", "Alma"}, {"chapter", 32}, {"verse", 21}}},
        {"get_volume_stats", json::object()},
        {"resolve_reference", {{"query", "Alma 32"}}},
        {"daily_verse", json::object()},
        {"search_lectaria", {{"q", "faith"}}},
        {"get_hymns", json::object()},
        {"search_hymns", {{"q", "spirit"}}},
        {"get_hymn", {{"id", 1}}},
        {"search_talks", {{"q", "faith"}}},
        {"get_related_talks", {{"book", "Alma"}, {"chapter", 32}}},
        {"list_bundles", json::object()},
    };
    for (const auto& [command, arguments] : calls) {
        EXPECT_EQ(h.error(command, arguments), "poisoned lock: another task failed inside") << command;
    }
    // Parsing comes first: a blank query needs no database.
    EXPECT_EQ(h.value("resolve_reference", {{"query", " "}}), (json{{"found", false}}));
}

}  // namespace
}  // namespace lectaria
