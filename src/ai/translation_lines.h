#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lectaria {

// One verse sent to the engine for translation.
struct BatchVerse {
    std::int64_t id;
    std::int64_t verse_number;
    std::string text;
};

// "[<verse number>] <text>" per verse, joined with "\n".
std::string format_translation_lines(const std::vector<BatchVerse>& batch);

// The engine's answer read as lines "[<number>] <translation>": verse id to
// translation, for numbers of the batch only (the first batch verse with that
// number; a later line for it wins). Every other line is ignored.
std::map<std::int64_t, std::string> parse_translation_lines(std::string_view answer,
                                                            const std::vector<BatchVerse>& batch);

}  // namespace lectaria
