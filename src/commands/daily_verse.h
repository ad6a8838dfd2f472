#pragma once

#include <array>
#include <string_view>

namespace lectaria {

// The verses of the day, one per local day number modulo 20.
extern const std::array<std::string_view, 20> kDailyVerseReferences;

}  // namespace lectaria
