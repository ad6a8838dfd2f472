#include "schema.h"

namespace lectaria::content_db {
namespace {

// STRICT makes a value of the wrong type fail the build instead of failing a
// command at run time. The unique constraints double as the look-up indexes:
// a book by title, a chapter by book, a chapter's verses in order, a verse by
// reference (the verse of the day).
constexpr const char* kLibraryTables = R"sql(
CREATE TABLE volumes (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    abbreviation TEXT NOT NULL UNIQUE,
    description TEXT
) STRICT;

CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    volume_id INTEGER NOT NULL REFERENCES volumes(id),
    title TEXT NOT NULL UNIQUE,
    book_order INTEGER NOT NULL,
    num_chapters INTEGER NOT NULL
) STRICT;
CREATE INDEX books_by_volume ON books(volume_id, book_order);

CREATE TABLE chapters (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books(id),
    chapter_number INTEGER NOT NULL,
    UNIQUE (book_id, chapter_number)
) STRICT;

CREATE TABLE verses (
    id INTEGER PRIMARY KEY,
    chapter_id INTEGER NOT NULL REFERENCES chapters(id),
    volume_id INTEGER NOT NULL REFERENCES volumes(id),
    verse_number INTEGER NOT NULL,
    text TEXT NOT NULL,
    reference TEXT UNIQUE,
    UNIQUE (chapter_id, verse_number)
) STRICT;
CREATE INDEX verses_by_volume ON verses(volume_id);
)sql";

constexpr const char* kHymnAndTalkTables = R"sql(
CREATE TABLE hymns (
    id INTEGER PRIMARY KEY,
    hymn_number INTEGER NOT NULL,
    title TEXT NOT NULL,
    author TEXT,
    composer TEXT,
    first_line TEXT
) STRICT;
CREATE INDEX hymns_by_number ON hymns(hymn_number);

CREATE TABLE hymn_verses (
    id INTEGER PRIMARY KEY,
    hymn_id INTEGER NOT NULL REFERENCES hymns(id),
    verse_number INTEGER NOT NULL,
    verse_type TEXT NOT NULL,
    text TEXT NOT NULL
) STRICT;
CREATE INDEX hymn_verses_by_hymn ON hymn_verses(hymn_id, verse_number);

CREATE TABLE talks (
    id INTEGER PRIMARY KEY,
    speaker TEXT NOT NULL,
    title TEXT NOT NULL,
    date TEXT,
    conference TEXT,
    url TEXT,
    summary TEXT
) STRICT;

CREATE TABLE talk_scripture_refs (
    id INTEGER PRIMARY KEY,
    talk_id INTEGER NOT NULL REFERENCES talks(id),
    book_title TEXT NOT NULL,
    chapter INTEGER NOT NULL
) STRICT;
CREATE INDEX talk_refs_by_chapter ON talk_scripture_refs(book_title, chapter);
)sql";

// External-content tables: the texts are stored once, in the content tables.
// Searches match the words of a verse only; its book and volume titles ride
// along unindexed so that searches can be narrowed to a book or volume
// without every verse of "Alma" matching the word alma.
constexpr const char* kSearchTables = R"sql(
CREATE VIEW verse_search_content AS
    SELECT v.id AS id, v.text AS text, b.title AS book_title, vol.title AS volume_title
    FROM verses v
    JOIN chapters c ON c.id = v.chapter_id
    JOIN books b ON b.id = c.book_id
    JOIN volumes vol ON vol.id = b.volume_id;

CREATE VIRTUAL TABLE lectaria_fts USING fts5(
    text, book_title UNINDEXED, volume_title UNINDEXED,
    content='verse_search_content', content_rowid='id',
    tokenize='unicode61 remove_diacritics 2'
);

CREATE VIRTUAL TABLE hymns_fts USING fts5(
    title, first_line, author, composer,
    content='hymns', content_rowid='id',
    tokenize='unicode61 remove_diacritics 2'
);

CREATE VIRTUAL TABLE talks_fts USING fts5(
    title, speaker, summary,
    content='talks', content_rowid='id',
    tokenize='unicode61 remove_diacritics 2'
);
)sql";

}  // namespace

void create_schema(Database& db) {
    db.exec(kLibraryTables);
    db.exec(kHymnAndTalkTables);
    db.exec(kSearchTables);
}

}  // namespace lectaria::content_db
