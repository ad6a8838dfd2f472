/*
 * Turns one key of a request's JSON body into the typed value that a command parameter asks for.
 * command_argument finds the key, settles whether it may be absent, and picks a reader by kind;
 * the readers check the JSON type and return either the value or a reason. The result is wrapped
 * in the variant alternative belonging to that kind, which Invocation later asks for by exact
 * type.
 */
#include "dispatch/argument_decoding.h"

#include <cstdlib>
#include <limits>

#include "dispatch/big_integer.h"
#include "dispatch/json_description.h"

namespace lectaria {

namespace {

using nlohmann::json;

Result<std::string> read_text(const json& value) {
    if (!value.is_string()) {
        return make_error(invalid_type(value, "a string"));
    }
    return value.get<std::string>();
}

Result<float> read_f32(const json& value) {
    // Big integers are stored as binary, so is_number() would refuse them; they are tested first.
    // The digits are copied into a string because strtof needs a terminating zero.
    if (const auto digits = big_integer_digits(value)) {
        return std::strtof(std::string(*digits).c_str(), nullptr);
    }
    if (!value.is_number()) {
        return make_error(invalid_type(value, "f32"));
    }
    return static_cast<float>(value.get<double>());
}

Result<std::vector<VerseInput>> read_verse_list(const json& value) {
    if (!value.is_array()) {
        return make_error(invalid_type(value, "a sequence"));
    }
    std::vector<VerseInput> verses;
    verses.reserve(value.size());
    // The first element that cannot be read ends the whole list with its error, so no partial list
    // is returned.
    for (const auto& element : value) {
        verses.push_back(TRY(read_verse_input(element)));
    }
    return verses;
}

template <typename T>
Result<ArgumentValue> as_argument(Result<T> read) {
    return ArgumentValue(TRY(std::move(read)));
}

// Optional kinds treat null like a missing key.
template <typename T>
Result<ArgumentValue> as_optional_argument(const json* value, Result<T> (*reader)(const json&)) {
    if (value == nullptr || value->is_null()) {
        return ArgumentValue(std::optional<T>{});
    }
    return ArgumentValue(std::optional<T>(TRY(reader(*value))));
}

}  // namespace

Result<std::int64_t> read_i64(const json& value) {
    // This branch must come before is_number_integer(), which is also true for unsigned values.
    // Without it 9223372036854775808, one above the signed maximum, would be converted to a
    // negative number instead of being refused.
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<std::uint64_t>();
        if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return make_error(invalid_value(value, "i64"));
        }
        return static_cast<std::int64_t>(unsigned_value);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // An integer too long for 64 bits has the right type but a bad value, so it gets a different
    // error from text or a fraction.
    if (big_integer_digits(value)) {
        return make_error(invalid_value(value, "i64"));
    }
    return make_error(invalid_type(value, "i64"));
}

Result<ArgumentValue> command_argument(ArgumentBody body, std::string_view command, std::string_view key,
                                       ParamKind kind) {
    if (body.value == nullptr) {
        return make_error(bytes_payload_text(command, key));
    }
    const json* value = nullptr;
    // A body that is not an object is treated as one without the key: required kinds fail as
    // missing, optional kinds come out empty.
    if (body.value->is_object()) {
        const auto found = body.value->find(key);
        if (found != body.value->end()) {
            value = &*found;
        }
    }
    const bool required = kind == ParamKind::Integer || kind == ParamKind::Text || kind == ParamKind::VerseList;
    if (required && value == nullptr) {
        return make_error(missing_key_text(command, key));
    }
    switch (kind) {
        case ParamKind::Integer: return as_argument(read_i64(*value));
        case ParamKind::Text: return as_argument(read_text(*value));
        case ParamKind::VerseList: return as_argument(read_verse_list(*value));
        case ParamKind::OptionalInteger: return as_optional_argument(value, &read_i64);
        case ParamKind::OptionalText: return as_optional_argument(value, &read_text);
        case ParamKind::OptionalFloat: return as_optional_argument(value, &read_f32);
        // Reached by the kinds that CommandRegistry fills from program state, which are not read
        // from the request.
        default: return make_error("key " + std::string(key) + " is not a page argument");
    }
}

}  // namespace lectaria
