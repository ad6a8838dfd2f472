#include "ai/engine_probe.h"

#include <chrono>

#include "ai/engine_endpoint.h"
#include "platform/curl_program.h"
#include "platform/tcp_probe.h"
#include "platform/unicode_text.h"

namespace lectaria {

TagsAnswer fetch_engine_tags() {
    auto curl = run_curl({"-s", "--connect-timeout", "2", "--max-time", "5", engine_url("/api/tags")});
    TagsAnswer answer;
    if (!curl || !curl->status.success()) {
        return answer;
    }
    answer.answered = true;
    const auto reply = nlohmann::json::parse(decode_lossy(curl->output), nullptr, false);
    if (reply.is_object()) {
        if (const auto models = reply.find("models"); models != reply.end()) {
            answer.models = *models;
        }
    }
    return answer;
}

bool ollama_is_running() { return fetch_engine_tags().models.has_value(); }

bool port_held_by_another_program() {
    using namespace std::chrono_literals;
    return tcp_probe_loopback(engine_port(), 300ms) && !ollama_is_running();
}

}  // namespace lectaria
