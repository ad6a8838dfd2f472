#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lectaria {

struct ChapterVerse {
    std::int64_t chapter = 0;
    std::optional<std::int64_t> verse;
};

// "3" or "3:16" (each number optionally signed, fitting 64 bits); nothing for
// any other word, such as "3:", ":16", "3:16:2", "3-16" or "iii".
std::optional<ChapterVerse> parse_chapter_verse(std::string_view word);

struct TypedReference {
    std::string book;
    ChapterVerse place;
};

// What a typed query names: the book text (aliases applied) with its chapter
// and verse; nothing when the query is blank or only a number.
std::optional<TypedReference> parse_typed_reference(std::string_view query);

}  // namespace lectaria
