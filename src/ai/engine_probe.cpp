#include "ai/engine_probe.h"

#include <chrono>
#include <cstddef>
#include <utility>

#include "ai/engine_endpoint.h"
#include "platform/curl_program.h"
#include "platform/json_reply.h"
#include "platform/tcp_probe.h"
#include "platform/unicode_text.h"

namespace lectaria {

namespace {

// An engine lists a few models in a few kilobytes.
constexpr std::size_t kMaxTagsReply = 1048576;

}  // namespace

TagsAnswer fetch_engine_tags() {
    auto curl = run_curl({"-s", "--connect-timeout", "2", "--max-time", "5", engine_url("/api/tags")}, kMaxTagsReply);
    TagsAnswer answer;
    // A reply over the limit came from something on the port; it reads as no JSON.
    if (!curl || !(curl->status.success() || curl->over_limit)) {
        return answer;
    }
    answer.answered = true;
    auto reply = parse_json_reply(decode_lossy(curl->output));
    if (reply && reply->is_object()) {
        if (const auto models = reply->find("models"); models != reply->end()) {
            answer.models = std::move(*models);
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
