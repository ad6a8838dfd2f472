#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace lectaria {

// How much and how freely the engine writes, per caller.
struct GenerationOptions {
    double temperature;
    int num_predict;
};
inline constexpr GenerationOptions kExplanationOptions{0.3, 512};
inline constexpr GenerationOptions kQuestionOptions{0.3, 1024};
inline constexpr GenerationOptions kTranslationOptions{0.1, 4096};

// {model, options {num_predict, temperature}, prompt, stream false}.
nlohmann::json generation_request(const std::string& prompt, GenerationOptions options);

// Sends one complete, non-streamed generation request to the engine through
// curl and waits for the whole reply: the reply as JSON, or one of the client's
// fixed failure texts. Keeps nothing between calls; never call it under the
// database lock.
Result<nlohmann::json> ollama_generate(const nlohmann::json& request);

// The reply's "response" member unchanged, or "" when there is none.
nlohmann::json generated_response(const nlohmann::json& reply);

}  // namespace lectaria
