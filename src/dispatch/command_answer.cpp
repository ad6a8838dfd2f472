#include "dispatch/command_answer.h"

#include "dispatch/request_codec.h"

namespace lectaria {

void CommandAnswer::append_to(std::string& out) const {
    if (const auto* text = std::get_if<JsonText>(&answer_)) {
        out += text->text;
    } else {
        out += write_json(std::get<nlohmann::json>(answer_));
    }
}

nlohmann::json CommandAnswer::json() const {
    if (const auto* text = std::get_if<JsonText>(&answer_)) {
        return nlohmann::json::parse(text->text);
    }
    return std::get<nlohmann::json>(answer_);
}

}  // namespace lectaria
