#include "ai/engine_control.h"

#include <string>

#include <nlohmann/json.hpp>

#include "ai/ai_commands.h"
#include "ai/engine_endpoint.h"
#include "ai/engine_probe.h"
#include "ai/engine_program.h"
#include "platform/process.h"
#include "platform/program_end.h"
#include "platform/search_path.h"

namespace lectaria {

namespace {

using nlohmann::json;

// Where the install answer sends the user; the program never installs the engine.
constexpr const char* kEngineDownloadSite = "ollama.com";

CommandResult check_ollama_installed() {
    const bool installed = find_ollama_program().has_value();
    const bool running = ollama_is_running();
    const bool port_conflict = !running && port_held_by_another_program();
    return json{{"installed", installed}, {"running", running}, {"port_conflict", port_conflict}};
}

CommandResult check_ollama_status() {
    const TagsAnswer tags = fetch_engine_tags();
    if (tags.models) {
        return json{{"available", true}, {"models", *tags.models}};
    }
    json answer{{"available", false}, {"models", json::array()}};
    if (tags.answered) {
        // Something answers on the port, but not as the engine.
        answer["port_conflict"] = true;
    }
    return answer;
}

}  // namespace

CommandResult start_ollama(const ProbePause& pause) {
    using namespace std::chrono_literals;
    if (ollama_is_running()) {
        return json{{"status", "already_running"}};
    }
    if (port_held_by_another_program()) {
        return make_error("Port " + std::to_string(OLLAMA_PORT) +
                          " is in use by another application. Quit it and try again.");
    }
    const auto program = find_ollama_program();
    if (!program) {
        return make_error("AI engine not found. Install it first.");
    }
    // The engine outlives this handle and the program; GLib still reaps it
    // whenever it ends while the program runs.
    ProcessOptions serve;
    serve.argv = {*program, "serve"};
    serve.capture_output = false;
    serve.outlives_program = true;
    // Our own folder of voice programs goes away with us: the engine gets PATH as we were given it.
    serve.environment = {{"PATH", path_as_given()}};
    if (auto engine = Process::start(serve); !engine) {
        return make_error("Failed to start: " + engine.error().text);
    }
    for (int round = 0; round < 50 && pause(200ms); ++round) {
        if (ollama_is_running()) {
            return json{{"status", "started"}};
        }
    }
    return json{{"status", "starting"}};
}

namespace {

CommandResult install_ollama() {
    if (find_ollama_program()) {
        return json{{"status", "already_installed"}};
    }
    return make_error(std::string("Visit ") + kEngineDownloadSite + " to download.");
}

}  // namespace

void register_engine_control_commands(CommandRegistry& registry) {
    registry.add("check_ollama_installed", [](const Invocation&) { return check_ollama_installed(); });
    registry.add("check_ollama_status", [](const Invocation&) { return check_ollama_status(); });
    registry.add("start_ollama", [](const Invocation&) { return start_ollama(pause_unless_ending); });
    registry.add("install_ollama", [](const Invocation&) { return install_ollama(); });
}

}  // namespace lectaria
