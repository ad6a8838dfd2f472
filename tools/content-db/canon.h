#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

// What the shipped library must look like. Verse ids are stored by users
// (highlights, notes, translations), so the counts below pin the numbering:
// a source that adds or drops a verse must fail the build, not shift ids.
namespace lectaria::content_db {

struct VolumeFacts {
    std::string_view abbreviation;
    std::string_view title;
    std::string_view description;
    std::string_view file;  // inside the package folder
    std::int64_t books;
    std::int64_t chapters;
    std::int64_t verses;
};

// Library order: volume ids are positions in this table, counted from 1.
inline constexpr std::array<VolumeFacts, 5> kVolumes{{
    {"ot", "Old Testament", "The Hebrew scriptures, King James Version", "old-testament.json", 39, 929, 23145},
    {"nt", "New Testament", "The Gospels, Acts, Epistles and Revelation, King James Version", "new-testament.json", 27,
     260, 7957},
    {"bom", "Book of Mormon", "Another Testament of Jesus Christ", "book-of-mormon.json", 15, 239, 6604},
    {"dc", "Doctrine and Covenants",
     "Revelations given to Joseph Smith, the Prophet, with some additions by his successors in the Presidency of "
     "the Church",
     "doctrine-and-covenants.json", 1, 138, 3654},
    {"pgp", "Pearl of Great Price", "Selections from the revelations, translations and narrations of Joseph Smith",
     "pearl-of-great-price.json", 5, 16, 635},
}};

inline constexpr std::int64_t kTotalVerses = 41995;
static_assert([] {
    std::int64_t sum = 0;
    for (const auto& volume : kVolumes)
        sum += volume.verses;
    return sum;
}() == kTotalVerses);

// Where the source names a book otherwise than the references users type.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 1> kBookRenames{{
    {"Solomon's Song", "Song of Solomon"},
}};

// Verses whose ids are relied on as the ends of the numbering.
struct VerseAnchor {
    std::int64_t id;
    std::string_view reference;
};
inline constexpr std::array<VerseAnchor, 2> kVerseAnchors{{
    {1, "Genesis 1:1"},
    {kTotalVerses, "Articles of Faith 1:13"},
}};

// The home page's verse of the day looks these up by exact reference text.
inline constexpr std::array<std::string_view, 20> kDailyVerseReferences{
    "John 3:16",     "Alma 32:21",   "1 Nephi 3:7",    "Proverbs 3:5",     "Psalms 23:1",
    "Matthew 11:28", "Moroni 10:4",  "2 Nephi 2:25",   "Philippians 4:13", "Joshua 1:9",
    "Isaiah 40:31",  "Romans 8:28",  "Jeremiah 29:11", "Mosiah 2:17",      "Doctrine and Covenants 6:36",
    "Ether 12:27",   "Matthew 5:16", "Psalms 46:1",    "Joshua 24:15",     "3 Nephi 11:11",
};

}  // namespace lectaria::content_db
