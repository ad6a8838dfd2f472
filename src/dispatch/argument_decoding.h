#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "dispatch/verse_input.h"
#include "platform/fixed_texts.h"
#include "platform/result.h"

namespace lectaria {

enum class ParamKind {
    Db,
    Tts,
    Downloads,
    AppHandle,
    Integer,
    Text,
    OptionalInteger,
    OptionalText,
    OptionalFloat,
    VerseList
};

using ArgumentValue = std::variant<std::int64_t, std::string, std::optional<std::int64_t>, std::optional<std::string>,
                                   std::optional<float>, std::vector<VerseInput>>;

// The request's argument body: a JSON value, or raw bytes (which carry no keys).
struct ArgumentBody {
    const nlohmann::json* value = nullptr;  // nullptr: the request carried raw bytes
};

// Reads one page argument by key; a failure carries the reason only.
Result<ArgumentValue> command_argument(ArgumentBody body, std::string_view command, std::string_view key,
                                       ParamKind kind);

// Reads a JSON value as a signed 64-bit integer the way every integer argument is read.
Result<std::int64_t> read_i64(const nlohmann::json& value);

}  // namespace lectaria
