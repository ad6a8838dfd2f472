/*
 * Stores an integer literal's digits as the bytes of a JSON binary value and recognises such a
 * value again by its subtype.
 */
#include "dispatch/big_integer.h"

#include <cstdint>
#include <vector>

namespace lectaria {

namespace {
constexpr std::uint8_t kBigIntegerSubtype = 'I';
}

nlohmann::json make_big_integer(std::string_view digits) {
    return nlohmann::json::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()), kBigIntegerSubtype);
}

std::optional<std::string_view> big_integer_digits(const nlohmann::json& value) {
    if (!value.is_binary()) {
        return std::nullopt;
    }
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != kBigIntegerSubtype) {
        return std::nullopt;
    }
    // The view points into `value`, so it may be used only while that value lives unchanged.
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace lectaria
