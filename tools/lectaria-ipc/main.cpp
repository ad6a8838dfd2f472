// Developer tool: serves the program's commands over stdin/stdout, one JSON
// request per line ({"cmd": name, "args": value}), one JSON answer per line
// ({"ok": value} or {"error": text}); events arrive as {"event", "payload"}
// lines. At the end of input it waits for a running model download to end,
// then ends every child it started (the AI engine excepted) and read-aloud.
// With --describe it prints the command table as JSON instead and exits.
// It answers one request after the other, in the order they came: answers
// carry no request id, so a script pairs them with its requests by position.

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "ai/model_download.h"
#include "command_description.h"
#include "dispatch/request_codec.h"
#include "main/app_paths.h"
#include "main/command_registration.h"
#include "main/instance_lock.h"
#include "main/private_creation.h"
#include "main/program_exit.h"
#include "main/setup_application.h"
#include "tts/voice_programs.h"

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
    // A child that ends without reading what it was given (curl) fails the
    // write, as in the program, instead of ending the tool.
    signal(SIGPIPE, SIG_IGN);
    lectaria::make_created_files_private();
    lectaria::put_voice_programs_first_on_path();
    std::optional<std::string> resources;
    if (const char* folder = std::getenv("LECTARIA_RESOURCE_DIR")) {
        resources = folder;
    }
    const auto folders = lectaria::locate_app_folders(resources);
    // The same lock as the program's: two processes must never refresh or write
    // the same database at once.
    const auto instance_lock = lectaria::InstanceLock::acquire(folders);
    if (!instance_lock) {
        std::cerr << instance_lock.error().text << std::endl;
        return 1;
    }
    lectaria::StateRegistry states;
    lectaria::ShellHandle shell(std::make_shared<StdoutEvents>());
    if (auto ready = lectaria::setup_application(states, folders, shell); !ready) {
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
    // A model download reports on its own thread: stay until its last event is out.
    const auto downloads = states.find<lectaria::ModelDownloads>();
    while (downloads->running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A curl let go by a failed download, a player, the voice server and the
    // chunk folder go with the tool.
    lectaria::end_children_and_read_aloud(states);
    return 0;
}
