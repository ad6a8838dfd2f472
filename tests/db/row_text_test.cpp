#include "db/row_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fixture_database.h"
#include "support/temp_folder.h"

namespace lectaria {
namespace {

using testing::exec_or_fail;

// Rows written straight into text must be what query_list's objects become in
// the answer writer, and fail with the same text where query_list fails.
struct RowCase {
    const char* name;
    const char* rows;  // VALUES of (n, label, note, b); empty for no row
};

class RowText : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowText, MatchesTheRowObjectsWrittenByTheAnswerWriter) {
    testing::TempFolder folder;
    auto connection = testing::open_or_fail(folder.path() / "rows.db");
    exec_or_fail(connection, "CREATE TABLE t (n, label, note, b)");
    if (*GetParam().rows != '\0') {
        exec_or_fail(connection, std::string("INSERT INTO t VALUES ") + GetParam().rows);
    }
    // Select order differs from key order: "label" is read second but written
    // after "b"; "zeta" comes last in both.
    const auto columns = {Column{"zeta", ColumnKind::Integer}, Column{"label", ColumnKind::Text},
                          Column{"note", ColumnKind::OptionalText}, Column{"b", ColumnKind::OptionalInteger}};
    const std::string sql = "SELECT n, label, note, b FROM t ORDER BY rowid";

    const auto objects = query_list(connection, sql, {}, columns);
    const auto text = query_list_text(connection, sql, {}, columns);
    ASSERT_EQ(objects.ok(), text.ok()) << (objects ? text.error().text : objects.error().text);
    if (objects) {
        EXPECT_EQ(text->text, objects->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else {
        EXPECT_EQ(text.error().text, objects.error().text);
    }

    const auto object = query_single(connection, sql, {}, columns);
    const auto single = query_single_text(connection, sql, {}, columns);
    ASSERT_EQ(object.ok(), single.ok());
    if (object) {
        EXPECT_EQ(single->text, object->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else {
        EXPECT_EQ(single.error().text, object.error().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowText,
    ::testing::Values(
        RowCase{"plain", "(1, 'one', 'a note', 7), (-9223372036854775807 - 1, '', NULL, NULL)"},
        RowCase{"escapes_and_unicode", "(2, 'say \"hi\" \\ now' || char(10) || char(1), 'faith' || char(8212), 0)"},
        RowCase{"null_where_not_allowed", "(3, 'x', 'y', 1), (4, NULL, 'y', 1)"},
        // Two bad columns: the first in select order is the one named.
        RowCase{"first_bad_column_in_select_order", "(5, NULL, 'y', 'not a number')"},
        RowCase{"real_for_integer", "(6.5, 'x', NULL, NULL)"},
        RowCase{"invalid_utf8", "(7, CAST(X'61FF62' AS TEXT), NULL, NULL)"},
        // The check goes on from the first byte that is not plain ASCII.
        RowCase{"invalid_after_escape", "(8, CAST(X'61225C0AFF62' AS TEXT), NULL, NULL)"},
        RowCase{"unicode_after_escape", "(9, 'a\"' || char(8212) || 'b', NULL, NULL)"},
        RowCase{"incomplete_after_long_ascii",
                "(10, CAST(X'61616161616161616161616161616161616161616161616161C3' AS TEXT), NULL, NULL)"},
        RowCase{"no_rows", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectaria
