/*
 * Parses a volume's JSON into the nested vectors that write_library numbers by position. Since
 * position decides the ids, read_volume goes down through read_book and read_chapter, and both
 * hold each item's own number against its index before keeping it. Their own errors name the place
 * in the text, and read_volume puts the file path in front.
 */
#include "scripture_reader.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lectaria::content_db {
namespace {

using nlohmann::json;

// Titles without an entry in kBookRenames pass unchanged; the result is also what verse references
// are built from.
std::string display_title(const std::string& source_title) {
    for (const auto& [source, shown] : kBookRenames)
        if (source_title == source)
            return std::string(shown);
    return source_title;
}

// Ids are assigned by position, so a gap or a repeat in the source's numbering
// would silently give a verse the wrong number.
void expect_number(const json& item, std::string_view key, std::size_t index, const std::string& where) {
    // The index counts from 0 and the source from 1: index 2 must carry 3, and a 4 there gives
    // "Alma 5: verse 3 is numbered 4".
    const auto number = item.at(std::string(key)).get<std::int64_t>();
    if (number != static_cast<std::int64_t>(index + 1))
        throw std::runtime_error(where + ": " + std::string(key) + " " + std::to_string(index + 1) + " is numbered " +
                                 std::to_string(number));
}

Chapter read_chapter(const json& chapter, const std::string& where) {
    Chapter verses;
    const auto& items = chapter.at("verses");
    verses.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        expect_number(items[i], "verse", i, where);
        auto text = items[i].at("text").get<std::string>();
        // The NOT NULL text column would accept an empty string, so it has to be stopped here.
        if (text.empty())
            throw std::runtime_error(where + ":" + std::to_string(i + 1) + ": empty verse text");
        verses.push_back(std::move(text));
    }
    return verses;
}

Book read_book(std::string title, const json& chapters, std::string_view number_key) {
    Book book{std::move(title), {}};
    book.chapters.reserve(chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        // The title parameter has been moved from by now, so the name is read from book.
        const std::string where = book.title + " " + std::to_string(i + 1);
        expect_number(chapters[i], number_key, i, where);
        book.chapters.push_back(read_chapter(chapters[i], where));
    }
    return book;
}

}  // namespace

Volume read_volume(const std::filesystem::path& package, const VolumeFacts& facts) {
    const auto file = package / facts.file;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    try {
        const json doc = json::parse(in);
        // Only a pointer to facts is kept, so facts must outlive the returned Volume.
        Volume volume{&facts, {}};
        // The Doctrine and Covenants comes as a list of sections: it is one book
        // whose chapters are the sections.
        if (doc.contains("sections")) {
            volume.books.push_back(read_book(std::string(facts.title), doc.at("sections"), "section"));
            return volume;
        }
        for (const auto& book : doc.at("books"))
            volume.books.push_back(
                read_book(display_title(book.at("book").get<std::string>()), book.at("chapters"), "chapter"));
        return volume;
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

}  // namespace lectaria::content_db
