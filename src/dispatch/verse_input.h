#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace lectaria {

// One verse handed to read-aloud.
struct VerseInput {
    std::int64_t id = 0;
    std::string text;
};

// Accepts {"id": <i64>, "text": <string>} (other keys ignored) or [<i64>, <string>].
Result<VerseInput> read_verse_input(const nlohmann::json& value);

}  // namespace lectaria
