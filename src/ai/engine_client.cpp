/*
 * Talks to the local AI engine by running curl, and turns what comes back into JSON or an error
 * text for the user. A caller builds the body with generation_request, sends it with
 * ollama_generate and takes the text out of the reply with generated_response. Errors differ by
 * stage: curl could not be run, curl ended with a failure, the output was not JSON, or the engine
 * itself reported an error.
 */
#include "ai/engine_client.h"

#include <cstddef>
#include <string>

#include "ai/engine_endpoint.h"
#include "platform/curl_program.h"
#include "platform/json_reply.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

using nlohmann::json;

// 64 MiB in bytes: 64 * 1024 * 1024.
constexpr std::size_t kMaxGenerationReply = 67108864;

Result<json> interpret_reply(const std::string& output) {
    auto parsed = parse_json_reply(decode_lossy(output));
    if (!parsed) {
        return make_error("Failed to parse Ollama response: " + parsed.error().text);
    }
    json reply = parsed.release_value();
    if (reply.is_object()) {
        // curl is run without --fail, so an HTTP error status still counts as success and the
        // engine's error body has to be recognised here.
        const auto error = reply.find("error");
        if (error != reply.end() && error->is_string()) {
            const auto& text = error->get_ref<const std::string&>();
            if (text.find("not found") != std::string::npos || text.find("try pulling") != std::string::npos) {
                return make_error("The Mistral 7B model isn't installed yet. Set it up from the Scripture Assistant.");
            }
            return make_error("AI engine error: " + quoted_excerpt(text));
        }
    }
    return reply;
}

}  // namespace

json generation_request(const std::string& prompt, GenerationOptions options) {
    return json{{"model", OLLAMA_MODEL},
                {"prompt", prompt},
                {"stream", false},
                {"options", {{"temperature", options.temperature}, {"num_predict", options.num_predict}}}};
}

Result<json> ollama_generate(const json& request) {
    // Invalid UTF-8 in the prompt is replaced; with the default error handler dump would throw.
    const std::string body = request.dump(-1, ' ', false, json::error_handler_t::replace);
    // curl keeps to --max-filesize only when the engine announces a length; the
    // same limit is kept on what is read. A reply over it fails like curl would.
    auto curl = run_curl(
        {"-s", "--connect-timeout", "5", "--max-time", "120", "--max-filesize", std::to_string(kMaxGenerationReply),
         "-X", "POST", engine_url("/api/generate"), "-H", "Content-Type: application/json", "--data-binary", "@-"},
        kMaxGenerationReply, body);
    if (!curl) {
        return make_error("Failed to call Ollama: " + curl.error().text + ". Is curl installed?");
    }
    // Covers a refused connection and also a generation that takes longer than the 120 seconds of
    // --max-time.
    if (!curl->succeeded()) {
        return make_error("Ollama request failed. Is the AI engine running?");
    }
    return interpret_reply(curl->output);
}

json generated_response(const json& reply) {
    if (reply.is_object()) {
        if (const auto response = reply.find("response"); response != reply.end()) {
            return *response;
        }
    }
    return "";
}

}  // namespace lectaria
