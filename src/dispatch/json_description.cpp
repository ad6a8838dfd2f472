/*
 * Turns a JSON value into the phrase a decoding error uses for what it found, and combines that
 * phrase with what was wanted. The phrase is chosen by the value's stored type, with floats and
 * strings spelled out by the two helpers, and then passed to the fixed error texts.
 */
#include "dispatch/json_description.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "dispatch/big_integer.h"
#include "platform/fixed_texts.h"

namespace lectaria {

namespace {

std::string describe_float(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Fixed notation has no exponent, so 1e308 needs 309 digits and 5e-324 needs 326 characters;
    // the buffer must hold the longest of these.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, written.ptr);
    // The shortest form of 5.0 is "5"; the suffix makes it "5.0", so a float never reads like an
    // integer.
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string quoted_text(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, UTF-8 bytes from 0x80 up pass through unchanged; as negative chars they
    // would fall below 0x20 and be escaped.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[12];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + describe_float(value.get<double>()) + "`";
        case nlohmann::json::value_t::string: return "string " + quoted_text(value.get<std::string>());
        case nlohmann::json::value_t::object: return "map";
        case nlohmann::json::value_t::array: return "sequence";
        default:
            // An integer beyond 64 bits has none of the number types above, so its kept digits are
            // looked for before falling back to "bytes".
            if (const auto digits = big_integer_digits(value)) {
                return "integer `" + std::string(*digits) + "`";
            }
            return "bytes";
    }
}

std::string invalid_type(const nlohmann::json& found, const std::string& wanted) {
    return invalid_type_text(describe_json_value(found), wanted);
}

std::string invalid_value(const nlohmann::json& found, const std::string& wanted) {
    return invalid_value_text(describe_json_value(found), wanted);
}

}  // namespace lectaria
