/*
 * Decodes one verse from either an object or a two-element array. Both shapes only locate the two
 * values here and share one helper that checks their types, so a wrong type gives the same error
 * whichever shape was sent.
 */
#include "dispatch/verse_input.h"

#include "dispatch/argument_decoding.h"
#include "dispatch/json_description.h"

namespace lectaria {

namespace {

Result<VerseInput> from_parts(const nlohmann::json& id, const nlohmann::json& text) {
    // A bad id returns from here, so it is the one reported when both parts are wrong.
    const std::int64_t verse_id = TRY(read_i64(id));
    if (!text.is_string()) {
        return make_error(invalid_type(text, "a string"));
    }
    return VerseInput{verse_id, text.get<std::string>()};
}

}  // namespace

Result<VerseInput> read_verse_input(const nlohmann::json& value) {
    if (value.is_object()) {
        const auto id = value.find("id");
        if (id == value.end()) {
            return make_error("missing field `id`");
        }
        const auto text = value.find("text");
        if (text == value.end()) {
            return make_error("missing field `text`");
        }
        return from_parts(*id, *text);
    }
    if (value.is_array()) {
        // Unlike extra object keys, extra elements are refused: three give "invalid length 3,
        // expected struct VerseInput with 2 elements".
        if (value.size() != 2) {
            return make_error("invalid length " + std::to_string(value.size()) +
                              ", expected struct VerseInput with 2 elements");
        }
        return from_parts(value[0], value[1]);
    }
    return make_error(invalid_type(value, "struct VerseInput"));
}

}  // namespace lectaria
