#include "dispatch/request_codec.h"

#include <utility>

#include "dispatch/big_integer.h"
#include "platform/fixed_texts.h"
#include "platform/json_builder.h"

namespace lectaria {

namespace {

using nlohmann::json;

constexpr std::string_view kOkOpen = "{\"ok\":";

// "{"ok":<answer>}" in one allocation: answers run to tens of kilobytes, and
// growing the text for the closing brace alone would copy them again.
std::string ok_around(std::string_view answer) {
    std::string text;
    text.reserve(kOkOpen.size() + answer.size() + 1);
    text += kOkOpen;
    text += answer;
    text += '}';
    return text;
}

bool is_integer_literal(std::string_view token) {
    if (token.starts_with('-')) {
        token.remove_prefix(1);
    }
    return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

// The request's value, where an integer too long for 64 bits keeps its digits.
class RequestBuilder : public JsonBuilder {
public:
    RequestBuilder() : JsonBuilder(kMaxRequestDepth) {}

    bool number_float(json::number_float_t value, const json::string_t& token) {
        return is_integer_literal(token) ? place(make_big_integer(token)) : place(value);
    }
};

}  // namespace

Result<Request> parse_request(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return make_error(kMalformedRequestText);
    }
    RequestBuilder builder;
    if (!json::sax_parse(text, &builder)) {
        return make_error(builder.too_deep ? kRequestTooDeepText : kMalformedRequestText);
    }
    json& request = builder.root;
    if (!request.is_object()) {
        return make_error(kMalformedRequestText);
    }
    const auto name = request.find("cmd");
    if (name == request.end() || !name->is_string()) {
        return make_error(kMalformedRequestText);
    }
    Request parsed{std::move(name->get_ref<std::string&>()), json::object()};
    if (const auto arguments = request.find("args"); arguments != request.end()) {
        parsed.arguments = std::move(*arguments);
    }
    return parsed;
}

std::string write_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Written around the value rather than built as {"ok": value}, which would copy it.
std::string ok_envelope(const json& value) { return ok_around(write_json(value)); }

std::string error_envelope(std::string_view text) { return write_json(json{{"error", text}}); }

std::string answer_envelope(std::string_view name, const std::optional<CommandResult>& outcome) {
    if (!outcome) {
        return error_envelope(command_not_found_text(name));
    }
    if (!*outcome) {
        return error_envelope(outcome->error().text);
    }
    std::string scratch;
    return ok_around(outcome->value().json_text(scratch));
}

}  // namespace lectaria
