/*
 * Builds and runs the statements that yield verse objects. The caller supplies the source and the
 * closing clauses, and the fixed columns and joins are placed around them. Both readers then
 * interpret the rows through one descriptor list. The inner joins leave out a verse without a
 * chapter, book or volume.
 */
#include "commands/verse_records.h"

namespace lectaria {

namespace {

constexpr std::string_view kColumns =
    "SELECT v.id, v.verse_number, v.text, v.reference, b.title AS book_title, vol.title AS volume_title, "
    "c.chapter_number FROM ";
// The spaces at both ends keep the joins apart from the caller's source and tail.
constexpr std::string_view kJoins =
    " JOIN chapters c ON v.chapter_id = c.id JOIN books b ON c.book_id = b.id"
    " JOIN volumes vol ON b.volume_id = vol.id ";

// In the order of kColumns. The backing array lives as long as the list.
const std::initializer_list<Column> kVerseRecordColumns = {
    {"id", ColumnKind::Integer},
    {"verse_number", ColumnKind::Integer},
    {"text", ColumnKind::Text},
    {"reference", ColumnKind::OptionalText},
    {"book_title", ColumnKind::Text},
    {"volume_title", ColumnKind::Text},
    {"chapter_number", ColumnKind::Integer},
};

}  // namespace

// Both arguments go in as raw SQL, so values belong in bound parameters, as in a tail of "WHERE
// v.id = ?1".
std::string verse_record_statement(std::string_view source, std::string_view tail) {
    std::string sql(kColumns);
    sql.append(source).append(kJoins).append(tail);
    return sql;
}

Result<JsonText> query_verse_records(Connection& connection, std::string_view sql,
                                     const std::vector<SqlValue>& params) {
    return query_list_text(connection, sql, params, kVerseRecordColumns);
}

Result<JsonText> query_verse_record(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params) {
    return query_single_text(connection, sql, params, kVerseRecordColumns);
}

}  // namespace lectaria
