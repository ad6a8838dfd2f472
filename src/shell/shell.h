#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dispatch/shell_handle.h"
#include "platform/result.h"
#include "shell/page_bridge.h"

namespace lectaria::shell {

// Compiled into the program by its entry: the shell knows the product only
// through these.
struct ShellConfig {
    std::string product_name;
    std::string application_id;
    std::string window_label;
    std::string window_title;
    int window_width = 0;
    int window_height = 0;
    std::string content_security_policy;
    std::string web_view_data_folder;
    std::string web_view_cache_folder;
    // Written, followed by the error text, when the set-up hook fails.
    std::string setup_failure_prefix;
};

enum class RunEvent { Ready, Exit };

struct ShellState;

using SetupHook = std::function<Status(const ShellHandle&)>;
using RunEventCallback = std::function<void(RunEvent)>;

// The application shell: one GTK window holding the web view with the embedded
// page, the page bridge, and the event loop.
class Shell {
public:
    explicit Shell(ShellConfig config);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Claims the application for this process. False when an instance already
    // runs on this session bus: it has been asked to present its window. An
    // error when the claim itself failed.
    Result<bool> claim_primary();

    ShellHandle handle() const;

    void set_setup_hook(SetupHook hook);
    void set_command_handler(CommandHandler handler);
    void add_plugin(std::string name, PluginHandler handler);
    void set_run_event_callback(RunEventCallback callback);

    // Runs the event loop until the window closes; the process's exit status.
    int run();
    // Closes the window and ends the event loop, as the window's close does.
    // On the main thread only.
    void quit();

private:
    std::unique_ptr<ShellState> state_;
};

}  // namespace lectaria::shell
