/*
 * Hands out a command's answer as JSON text or as a JSON value, converting only when it is held in
 * the other form.
 */
#include "dispatch/command_answer.h"

#include "dispatch/request_codec.h"

namespace lectaria {

std::string_view CommandAnswer::json_text(std::string& scratch) const {
    if (const auto* rows = std::get_if<JsonText>(&answer_)) {
        return rows->text;
    }
    // The returned view then depends on `scratch`, not on this object.
    scratch = write_json(std::get<nlohmann::json>(answer_));
    return scratch;
}

nlohmann::json CommandAnswer::json() const {
    if (const auto* text = std::get_if<JsonText>(&answer_)) {
        return nlohmann::json::parse(text->text);
    }
    return std::get<nlohmann::json>(answer_);
}

}  // namespace lectaria
