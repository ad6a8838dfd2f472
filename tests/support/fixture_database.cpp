/*
 * Opens databases and runs SQL for tests, turning the error results of the database layer into
 * exceptions, so a failed setup step stops the test instead of leaving it on half-made data. The
 * content database is built with these same helpers.
 */
#include "support/fixture_database.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/row_queries.h"

namespace lectaria::testing {

Connection open_or_fail(const std::filesystem::path& path) {
    auto connection = Connection::open(path.string());
    if (!connection) {
        throw std::runtime_error("open failed: " + connection.error().text);
    }
    return std::move(*connection);
}

void exec_or_fail(Connection& connection, const std::string& sql) {
    if (auto done = connection.execute_batch(sql); !done) {
        throw std::runtime_error(sql + ": " + done.error().text);
    }
}

std::int64_t integer_or_fail(Connection& connection, const std::string& sql) {
    // The column list names the value "n", the key it is read back under below.
    auto row = query_single(connection, sql, {}, {{"n", ColumnKind::Integer}});
    if (!row) {
        throw std::runtime_error(sql + ": " + row.error().text);
    }
    return (*row)["n"].get<std::int64_t>();
}

void make_content_database(const std::filesystem::path& path, int verses) {
    // An earlier file would make CREATE TABLE fail on tables that exist; a missing file is no
    // error for remove.
    std::filesystem::remove(path);
    auto connection = open_or_fail(path);
    // The book claims 63 chapters, but only chapter 32 gets a row.
    exec_or_fail(connection,
                 "CREATE TABLE volumes (id INTEGER PRIMARY KEY, title TEXT, abbreviation TEXT, description TEXT);"
                 "CREATE TABLE books (id INTEGER PRIMARY KEY, volume_id INTEGER, title TEXT, book_order INTEGER,"
                 " num_chapters INTEGER);"
                 "CREATE TABLE chapters (id INTEGER PRIMARY KEY, book_id INTEGER, chapter_number INTEGER);"
                 "CREATE TABLE verses (id INTEGER PRIMARY KEY, chapter_id INTEGER, volume_id INTEGER,"
                 " verse_number INTEGER, text TEXT, reference TEXT);"
                 "INSERT INTO volumes VALUES (1, 'Book of Mormon', 'bom', NULL);"
                 "INSERT INTO books VALUES (1, 1, 'Alma', 1, 63);"
                 "INSERT INTO chapters VALUES (1, 1, 32);");
    // Ids and verse numbers run together from 1, so a count of 3 ends with id 3 and 'Alma 32:3'; a
    // count of 0 leaves the table empty.
    for (int n = 1; n <= verses; ++n) {
        exec_or_fail(connection, "INSERT INTO verses VALUES (" + std::to_string(n) + ", 1, 1, " + std::to_string(n) +
                                     ", 'Verse text number " + std::to_string(n) +
                                     " of the fixture.', 'Alma 32:" + std::to_string(n) + "');");
    }
}

}  // namespace lectaria::testing
