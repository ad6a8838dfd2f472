#include "dispatch/request_codec.h"

#include <utility>
#include <vector>

#include "dispatch/big_integer.h"
#include "platform/fixed_texts.h"
#include "platform/invariant.h"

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

// Builds the request's value as nlohmann's reader walks it, with an explicit
// stack instead of recursion, refusing to open a container beyond the limit.
class RequestBuilder {
public:
    json root;
    bool too_deep = false;

    bool null() { return place(nullptr); }
    bool boolean(bool value) { return place(value); }
    bool number_integer(json::number_integer_t value) { return place(value); }
    bool number_unsigned(json::number_unsigned_t value) { return place(value); }
    bool number_float(json::number_float_t value, const json::string_t& token) {
        return is_integer_literal(token) ? place(make_big_integer(token)) : place(value);
    }
    bool string(json::string_t& value) { return place(std::move(value)); }
    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(json::object()); }
    bool key(json::string_t& name) {
        LECTARIA_ASSERT(!open_.empty() && open_.back()->is_object() && member_ == nullptr);
        member_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value goes: the root, the end of the open array, or the
    // member of the open object whose key came last.
    json* slot(json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        // Each key takes exactly one value.
        LECTARIA_ASSERT(container.is_object() && member_ != nullptr);
        *member_ = std::move(value);
        return std::exchange(member_, nullptr);
    }

    bool place(json value) {
        slot(std::move(value));
        return true;
    }

    bool open(json container) {
        if (open_.size() >= kMaxRequestDepth) {
            too_deep = true;
            return false;
        }
        // A parent is not touched while a child is open, so the pointer holds.
        open_.push_back(slot(std::move(container)));
        return true;
    }

    bool close() {
        LECTARIA_ASSERT(!open_.empty() && member_ == nullptr);
        open_.pop_back();
        return true;
    }

    std::vector<json*> open_;
    json* member_ = nullptr;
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
