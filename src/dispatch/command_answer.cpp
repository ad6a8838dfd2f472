#include "dispatch/command_answer.h"

#include "dispatch/request_codec.h"

namespace lectaria {

void CommandAnswer::append_to(std::string& out, std::size_t room_after) const {
    const auto* rows = std::get_if<JsonText>(&answer_);
    const std::string written = rows != nullptr ? std::string() : write_json(std::get<nlohmann::json>(answer_));
    const std::string& text = rows != nullptr ? rows->text : written;
    out.reserve(out.size() + text.size() + room_after);
    out += text;
}

nlohmann::json CommandAnswer::json() const {
    if (const auto* text = std::get_if<JsonText>(&answer_)) {
        return nlohmann::json::parse(text->text);
    }
    return std::get<nlohmann::json>(answer_);
}

}  // namespace lectaria
