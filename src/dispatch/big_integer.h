#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lectaria {

// JSON puts no limit on an integer's size, but nlohmann would turn one beyond 64
// bits into a floating-point number. The request codec keeps such a literal as
// its digits instead, so the argument decoder can name it an out-of-range
// integer. It is held as a binary value with a subtype of its own: parsing JSON
// text never makes binary values, so nothing else can be mistaken for one.
nlohmann::json make_big_integer(std::string_view digits);

// The digits of a big integer made above; nothing for any other value.
std::optional<std::string_view> big_integer_digits(const nlohmann::json& value);

}  // namespace lectaria
