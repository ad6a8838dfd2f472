// Developer tool: serves the program's commands over stdin/stdout, one JSON
// request per line ({"cmd": name, "args": value}), one JSON answer per line
// ({"ok": value} or {"error": text}); events arrive as {"event", "payload"}.
// With --describe it prints the command table as JSON instead and exits.

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command_description.h"
#include "dispatch/request_codec.h"
#include "main/app_paths.h"
#include "main/command_registration.h"
#include "main/setup_application.h"

namespace {

using nlohmann::json;

std::mutex output_mutex;

void write_line(const std::string& text) {
    std::lock_guard<std::mutex> lock(output_mutex);
    std::cout << text << '\n' << std::flush;
}

class StdoutEvents : public lectaria::EventSink {
public:
    void emit(const std::string& event, const json& payload) override {
        write_line(lectaria::write_json({{"event", event}, {"payload", payload}}));
    }
};

std::string answer(const lectaria::CommandRegistry& registry, const lectaria::DispatchContext& context,
                   const std::string& line) {
    const auto request = lectaria::parse_request(line);
    if (!request) {
        return lectaria::error_envelope(request.error().text);
    }
    return lectaria::answer_envelope(request->name,
                                     registry.dispatch_command(context, {request->name, {&request->arguments}}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--describe") {
        std::cout << lectaria::describe_command_table().dump(2) << '\n';
        return 0;
    }
    std::optional<std::string> resources;
    if (const char* folder = std::getenv("LECTARIA_RESOURCE_DIR")) {
        resources = folder;
    }
    lectaria::StateRegistry states;
    lectaria::ShellHandle shell(std::make_shared<StdoutEvents>());
    if (auto ready = lectaria::setup_application(states, lectaria::locate_app_folders(resources), shell); !ready) {
        std::cerr << lectaria::kSetupFailurePrefix << ready.error().text << std::endl;
        return 1;
    }
    const auto registry = lectaria::build_command_registry();
    const lectaria::DispatchContext context{states, shell};
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) {
            continue;
        }
        write_line(answer(registry, context, line));
    }
    return 0;
}
