/*
 * Supplies databases for tests, together with helpers to change and read them. One is a small
 * library built from the SQL texts here, with rows picked for their edge cases; the other is a
 * copy of the database that ships with the program. Both are written into the caller's temporary
 * folder and returned as a path, which a CommandHarness can then open. After that, exec_on alters
 * the data behind a running harness, and values_of picks one column out of a command's JSON
 * answer.
 */
#include "support/content_fixture.h"

#include <stdexcept>

#include "support/fixture_database.h"

namespace lectaria::testing {

namespace {

// The shipped schema's shape without its constraints.
constexpr const char* kSchema = R"sql(
CREATE TABLE volumes (id INTEGER PRIMARY KEY, title, abbreviation, description);
CREATE TABLE books (id INTEGER PRIMARY KEY, volume_id, title, book_order, num_chapters);
CREATE TABLE chapters (id INTEGER PRIMARY KEY, book_id, chapter_number);
CREATE TABLE verses (id INTEGER PRIMARY KEY, chapter_id, volume_id, verse_number, text, reference);
CREATE TABLE hymns (id INTEGER PRIMARY KEY, hymn_number, title, author, composer, first_line);
CREATE TABLE hymn_verses (id INTEGER PRIMARY KEY, hymn_id, verse_number, verse_type, text);
CREATE TABLE talks (id INTEGER PRIMARY KEY, speaker, title, date, conference, url, summary);
CREATE TABLE talk_scripture_refs (id INTEGER PRIMARY KEY, talk_id, book_title, chapter);
CREATE VIEW verse_search_content AS
    SELECT v.id AS id, v.text AS text, b.title AS book_title, vol.title AS volume_title
    FROM verses v JOIN chapters c ON c.id = v.chapter_id JOIN books b ON b.id = c.book_id
    JOIN volumes vol ON vol.id = b.volume_id;
CREATE VIRTUAL TABLE lectaria_fts USING fts5(text, book_title UNINDEXED, volume_title UNINDEXED,
    content='verse_search_content', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
CREATE VIRTUAL TABLE hymns_fts USING fts5(title, first_line, author, composer,
    content='hymns', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
CREATE VIRTUAL TABLE talks_fts USING fts5(title, speaker, summary,
    content='talks', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
)sql";

// Ids and visible numbers differ on purpose-made rows: hymn number 2 has id 1, number 1 has id 2,
// and number 3 has id 5. The hymn verse linked to id 3 therefore shows up only if a query joins on
// the number by mistake. Other rows cover a volume without books, a verse without a reference,
// verses stored out of order and a talk that cites Alma 32 twice. The recursive queries add 205
// verses and 55 hymns and talks each, from id 101 on. The full-text tables keep no copy of their
// content, so the rebuilds must follow the last insert.
constexpr const char* kLibrary = R"sql(
INSERT INTO volumes VALUES
    (1, 'Old Testament', 'ot', 'The Hebrew scriptures'),
    (2, 'New Testament', 'nt', 'The Gospels and Epistles'),
    (3, 'Book of Mormon', 'bom', NULL),
    (4, 'Doctrine and Covenants', 'dc', 'Revelations'),
    (5, 'Pearl of Great Price', 'pgp', 'Selections'),
    (6, 'Apocrypha', 'apoc', NULL);
INSERT INTO books VALUES
    (1, 1, 'Genesis', 1, 50), (2, 1, 'Psalms', 2, 150),
    (3, 2, 'Matthew', 1, 28), (4, 2, 'John', 2, 21), (5, 2, 'Philippians', 3, 4), (6, 2, 'Philemon', 4, 1),
    (7, 2, 'James', 5, 5),
    (8, 3, 'Alma', 2, 63), (9, 3, '3 Nephi', 3, 30), (10, 3, '1 Nephi', 1, 22),
    (11, 4, 'Doctrine and Covenants', 1, 138),
    (12, 6, 'Prayer of Manasseh', 1, 1);
INSERT INTO chapters VALUES
    (1, 1, 1), (2, 2, 23), (3, 2, 46), (4, 2, 119), (5, 3, 5), (6, 4, 3), (7, 5, 4), (8, 6, 1), (9, 7, 2),
    (10, 8, 32), (11, 8, 1), (12, 9, 11), (13, 10, 3), (14, 10, 1), (15, 11, 76), (16, 11, 1);
INSERT INTO verses VALUES
    (1, 1, 1, 1, 'In the beginning God created the heaven and the earth.', 'Genesis 1:1'),
    (2, 2, 1, 1, 'The Lord is my shepherd; I shall not want.', 'Psalms 23:1'),
    (3, 3, 1, 1, 'God is our refuge and strength, a very present help in trouble.', 'Psalms 46:1'),
    (4, 5, 2, 16, 'Let your light so shine before men, that they may see your good works.', 'Matthew 5:16'),
    (5, 6, 2, 16, 'For God so loved the world, that he gave his only begotten Son.', 'John 3:16'),
    (6, 6, 2, 17, 'For God sent not his Son into the world to condemn the world.', NULL),
    (7, 7, 2, 13, 'I can do all things through Christ which strengtheneth me.', 'Philippians 4:13'),
    (8, 8, 2, 1, 'Paul, a prisoner of Jesus Christ, unto Philemon our dearly beloved.', 'Philemon 1:1'),
    (9, 9, 2, 18, 'Yea, a man may say, Thou hast faith, and I have works: shew me thy faith without thy works.',
        'James 2:18'),
    (10, 10, 3, 27, 'But behold, if ye will awake and arouse your faculties, to exercise a particle of faith.',
        'Alma 32:27'),
    (11, 10, 3, 21, 'And now as I said concerning faith, faith is not to have a perfect knowledge of things.',
        'Alma 32:21'),
    (12, 12, 3, 11, 'And behold, I am the light and the life of the world.', '3 Nephi 11:11'),
    (13, 13, 3, 7, 'I will go and do the things which the Lord''s voice hath commanded.', '1 Nephi 3:7'),
    (14, 15, 4, 22, 'And now, after the many testimonies which have been given of him.',
        'Doctrine and Covenants 76:22');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205)
INSERT INTO verses SELECT 100 + i, 4, 1, i, 'Teach me thy statutes, line ' || i || '.', 'Psalms 119:' || i FROM n;

INSERT INTO hymns VALUES
    (1, 2, 'The Spirit of God', 'William W. Phelps', 'Anonymous', 'The Spirit of God like a fire is burning!'),
    (2, 1, 'The Morning Breaks', 'Parley P. Pratt', 'George Careless', 'The morning breaks, the shadows flee'),
    (5, 3, 'Now Let Us Rejoice', NULL, NULL, NULL);
INSERT INTO hymn_verses VALUES
    (1, 1, 2, 'verse', 'The Lord is extending the Saints'' understanding'),
    (2, 1, 1, 'verse', 'The Spirit of God like a fire is burning!'),
    (3, 1, 1, 'chorus', 'We''ll sing and we''ll shout with the armies of heaven'),
    (4, 5, 1, 'verse', 'Now let us rejoice in the day of salvation.'),
    (5, 3, 1, 'verse', 'Linked to row id 3, which no hymn has.');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 55)
INSERT INTO hymns SELECT 100 + i, 100 + i, 'Song of praise ' || i, NULL, NULL, NULL FROM n;

INSERT INTO talks VALUES
    (1, 'Elder Adams', 'Faith in Every Footstep', '1997-10-04', 'October 1997', 'https://example.org/1', 'On faith'),
    (2, 'Sister Brown', 'The Experiment upon the Word', '2019-04-06', 'April 2019', 'https://example.org/2', NULL),
    (3, 'President Clark', 'Hope Through Christ', NULL, NULL, NULL, NULL),
    (4, 'Elder Davis', 'Weakness Made Strong', '2005-10-01', 'October 2005', 'https://example.org/4', NULL);
INSERT INTO talk_scripture_refs VALUES
    (1, 1, 'Alma', 32), (2, 1, 'Alma', 32), (3, 2, 'Alma', 32), (4, 2, 'Ether', 12), (5, 3, 'Alma', 32),
    (6, 4, 'Ether', 12);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 55)
INSERT INTO talks SELECT 100 + i, 'Speaker ' || i, 'General conference address ' || i, NULL, NULL, NULL, NULL
    FROM n;

INSERT INTO lectaria_fts(lectaria_fts) VALUES ('rebuild');
INSERT INTO hymns_fts(hymns_fts) VALUES ('rebuild');
INSERT INTO talks_fts(talks_fts) VALUES ('rebuild');
)sql";

}  // namespace

// Creates the small library in the given folder. The CREATE statements have no IF NOT EXISTS, so
// the file must not hold these tables yet; use a new folder for each fixture.
std::filesystem::path make_library_fixture(const TempFolder& folder) {
    const auto path = folder / "library.db";
    auto connection = open_or_fail(path);
    // The schema has to come before the rows. Wrapping both in one transaction spares SQLite a
    // separate commit, with its write to disk, for each statement.
    exec_or_fail(connection, std::string("BEGIN;") + kSchema + kLibrary + "COMMIT;");
    return path;
}

// Gives a test the real content to work on while the shipped file itself is only read. The copy
// has a different name from the small library, so both fit into one folder.
std::filesystem::path copy_shipped_database(const TempFolder& folder) {
    const auto copy = folder / "lectaria.db";
    // Without this option a second call for the same folder would throw; with it, the call
    // replaces the earlier copy and any changes made to it. A missing source file still throws.
    std::filesystem::copy_file(LECTARIA_SHIPPED_DB, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// Runs SQL on the connection that the harness's commands use, so a test can prepare or damage data
// without opening the file a second time.
void exec_on(const CommandHarness& harness, const std::string& sql) {
    // Kept in a variable so that the lock lasts until the SQL has run; it is released on return.
    auto lock = harness.database().lock();
    if (!lock) {
        throw std::runtime_error(lock.error().text);
    }
    // The first star unwraps the result, the second reaches the connection behind the lock.
    exec_or_fail(**lock, sql);
}

// Collects one key from each row in the order of the rows, so a test can compare ids and their
// sorting at once: [{"id": 2}, {"id": 1}] with "id" gives 2, 1. No rows give an empty list.
std::vector<nlohmann::json> values_of(const nlohmann::json& rows, const std::string& key) {
    std::vector<nlohmann::json> values;
    for (const auto& row : rows) {
        // The at call throws when a row lacks the key, so a missing column is not mistaken for a
        // null value, which is kept as it is.
        values.push_back(row.at(key));
    }
    return values;
}

}  // namespace lectaria::testing
