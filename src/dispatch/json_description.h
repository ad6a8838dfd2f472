#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace lectaria {

// How a decoding failure names the value it found: null, boolean `true`,
// integer `5`, floating point `1.5`, string "abc", map, sequence.
std::string describe_json_value(const nlohmann::json& value);

std::string invalid_type(const nlohmann::json& found, const std::string& wanted);
std::string invalid_value(const nlohmann::json& found, const std::string& wanted);

}  // namespace lectaria
