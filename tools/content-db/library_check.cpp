/*
 * Compares the written database with the canon's constants and collects each mismatch as a
 * sentence for the report. Three read-only passes append to one shared list, so a mismatch stops
 * nothing and a single run shows them all; an SQLite failure throws instead. Each pass prepares
 * one query and resets it after every entry, which frees it for the next binding.
 */
#include "library_check.h"

#include "canon.h"

namespace lectaria::content_db {
namespace {

// Counted as the volume statistics count them (through chapters and books),
// and once more through the verse's own volume id, as the bundle list does.
void check_counts(Database& db, std::vector<std::string>& problems) {
    // The joins repeat a book once per verse, so DISTINCT keeps a book of 3 chapters with 10
    // verses each at 1 instead of 30. Without GROUP BY the query yields a row even for an unknown
    // abbreviation, and that row holds four zeros.
    auto counts = db.prepare(
        "SELECT COUNT(DISTINCT b.id), COUNT(DISTINCT c.id), COUNT(DISTINCT v.id), "
        "(SELECT COUNT(*) FROM verses WHERE volume_id = vol.id) "
        "FROM volumes vol "
        "LEFT JOIN books b ON b.volume_id = vol.id "
        "LEFT JOIN chapters c ON c.book_id = b.id "
        "LEFT JOIN verses v ON v.chapter_id = c.id "
        "WHERE vol.abbreviation = ?1");
    for (const auto& volume : kVolumes) {
        counts.bind(1, volume.abbreviation);
        const bool found = counts.step();
        const std::int64_t actual[] = {found ? counts.integer(0) : 0, found ? counts.integer(1) : 0,
                                       found ? counts.integer(2) : 0, found ? counts.integer(3) : 0};
        const std::int64_t expected[] = {volume.books, volume.chapters, volume.verses, volume.verses};
        const char* what[] = {"books", "chapters", "verses", "verses by volume id"};
        for (int i = 0; i < 4; ++i)
            if (actual[i] != expected[i])
                problems.push_back(std::string(volume.title) + ": " + std::to_string(actual[i]) + " " + what[i] +
                                   ", expected " + std::to_string(expected[i]));
        counts.reset();
    }
}

void check_anchors(Database& db, std::vector<std::string>& problems) {
    auto verse = db.prepare("SELECT reference FROM verses WHERE id = ?1");
    for (const auto& anchor : kVerseAnchors) {
        verse.bind(1, anchor.id);
        const auto reference = verse.step() ? verse.text(0) : std::nullopt;
        // An id with no row leaves reference empty, which differs from any expected text and is
        // reported as missing.
        if (reference != anchor.reference)
            problems.push_back("verse " + std::to_string(anchor.id) + " is " + reference.value_or("missing") +
                               ", expected " + std::string(anchor.reference));
        verse.reset();
    }
}

void check_daily_references(Database& db, std::vector<std::string>& problems) {
    auto count = db.prepare("SELECT COUNT(*) FROM verses WHERE reference = ?1");
    for (const auto reference : kDailyVerseReferences) {
        count.bind(1, reference);
        // COUNT gives a row even when nothing matches, and the UNIQUE reference column keeps it at
        // 0 or 1.
        count.step();
        if (count.integer(0) != 1)
            problems.push_back("verse-of-the-day reference \"" + std::string(reference) + "\" is missing");
        count.reset();
    }
}

}  // namespace

std::vector<std::string> check_library(Database& db) {
    std::vector<std::string> problems;
    check_counts(db, problems);
    check_anchors(db, problems);
    check_daily_references(db, problems);
    return problems;
}

}  // namespace lectaria::content_db
