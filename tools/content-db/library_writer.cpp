/*
 * Flattens the nested library into four tables in one depth-first walk, so a parent row exists
 * before the rows that point to it. The tables from create_schema must be there first, since the
 * inserts are prepared up front and reused for every row. No transaction is opened here: the
 * caller wraps the call in one, and a failed insert leaves by exception.
 */
#include "library_writer.h"

#include <cstdint>
#include <string>

namespace lectaria::content_db {

void write_library(Database& db, const std::vector<Volume>& library) {
    auto insert_volume =
        db.prepare("INSERT INTO volumes (id, title, abbreviation, description) VALUES (?1, ?2, ?3, ?4)");
    auto insert_book =
        db.prepare("INSERT INTO books (id, volume_id, title, book_order, num_chapters) VALUES (?1, ?2, ?3, ?4, ?5)");
    auto insert_chapter = db.prepare("INSERT INTO chapters (id, book_id, chapter_number) VALUES (?1, ?2, ?3)");
    auto insert_verse = db.prepare(
        "INSERT INTO verses (id, chapter_id, volume_id, verse_number, text, reference) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");

    // These run on across parents, unlike book_order, chapter_number and verse_number, which
    // restart for each parent: if the first book has 50 chapters, chapter 1 of the second gets id
    // 51.
    std::int64_t volume_id = 0, book_id = 0, chapter_id = 0, verse_id = 0;
    for (const auto& volume : library) {
        ++volume_id;
        insert_volume.bind(1, volume_id)
            .bind(2, volume.facts->title)
            .bind(3, volume.facts->abbreviation)
            .bind(4, volume.facts->description)
            .run();
        std::int64_t book_order = 0;
        for (const auto& book : volume.books) {
            ++book_id;
            insert_book.bind(1, book_id)
                .bind(2, volume_id)
                .bind(3, book.title)
                .bind(4, ++book_order)
                .bind(5, static_cast<std::int64_t>(book.chapters.size()))
                .run();
            std::int64_t chapter_number = 0;
            for (const auto& chapter : book.chapters) {
                ++chapter_id;
                insert_chapter.bind(1, chapter_id).bind(2, book_id).bind(3, ++chapter_number).run();
                // Verse 7 of chapter 3 in Genesis becomes "Genesis 3:7"; check_library compares
                // this column with the canon, so the format has to match there.
                const std::string prefix = book.title + " " + std::to_string(chapter_number) + ":";
                std::int64_t verse_number = 0;
                for (const auto& text : chapter) {
                    ++verse_number;
                    insert_verse.bind(1, ++verse_id)
                        .bind(2, chapter_id)
                        .bind(3, volume_id)
                        .bind(4, verse_number)
                        .bind(5, text)
                        .bind(6, prefix + std::to_string(verse_number))
                        .run();
                }
            }
        }
    }
}

}  // namespace lectaria::content_db
