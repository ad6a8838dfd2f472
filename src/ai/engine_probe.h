#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace lectaria {

// What "/api/tags" answered.
struct TagsAnswer {
    // False when curl could not start or did not succeed: nobody answered.
    bool answered = false;
    // The answer's "models" member, when it parsed as an object that has one.
    std::optional<nlohmann::json> models;
};

// One GET of "/api/tags" through curl, bounded at 2 s to connect and 5 s in all.
TagsAnswer fetch_engine_tags();

// The running probe: the engine answered "/api/tags" with an object holding
// "models" (any value, null included). Never fails.
bool ollama_is_running();

// Whether something that is not the engine holds the port: the TCP probe of
// the IPv4 loopback port connects and a fresh running probe still says no.
bool port_held_by_another_program();

}  // namespace lectaria
