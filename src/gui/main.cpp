// The program's entry: the version check, then the shell with the page, the
// set-up hook, the command dispatcher and the run-event callback.

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <string>

#include "main/app_identity.h"
#include "main/app_paths.h"
#include "main/command_lanes.h"
#include "main/command_registration.h"
#include "main/instance_lock.h"
#include "main/private_creation.h"
#include "main/program_exit.h"
#include "main/setup_application.h"
#include "main/upgrade_cleanup.h"
#include "main/web_view_folders.h"
#include "platform/diagnostics.h"
#include "shell/app_origin.h"
#include "shell/shell.h"
#include "tts/voice_programs.h"

#ifdef LECTARIA_TEST_BUILD
#include "gui/test_hooks.h"
#endif

namespace {

using namespace lectaria;

// The bridge posts through WebKit's script message channel, which no
// connect-src source governs; the app's own origin stands for it. No frame
// loads anything: the app's own pages, which "self" would let in, included.
std::string content_security_policy() {
    return std::string(
               "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
               "img-src 'self' data:; font-src 'self' data:; object-src 'none'; base-uri 'none'; "
               "frame-src 'none'; frame-ancestors 'none'; connect-src 'self' ipc: ") +
           shell::kAppOrigin;
}

shell::ShellConfig shell_config(const WebViewFolders& web_view) {
    return {.product_name = kProductName,
            .application_id = kApplicationId,
            .window_label = "main",
            .window_title = kProductName,
            .window_width = 1200,
            .window_height = 800,
            .content_security_policy = content_security_policy(),
            .web_view_data_folder = web_view.data,
            .web_view_cache_folder = web_view.cache,
            .setup_failure_prefix = kSetupFailurePrefix};
}

// A session's logout (SIGHUP, SIGTERM) or Ctrl-C ends the program as the
// window's close does: the handler only asks the event loop, which ends it.
void quit_on_end_signals(shell::Shell& shell) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add(
            signal,
            +[](gpointer data) -> gboolean {
                static_cast<shell::Shell*>(data)->quit();
                return G_SOURCE_CONTINUE;
            },
            &shell);
    }
}

}  // namespace

int main() {
    make_created_files_private();
    put_voice_programs_first_on_path();
    g_set_prgname(kApplicationId);
    const WebViewFolders web_view = web_view_folders();
    shell::Shell shell(shell_config(web_view));

    // A second start hands over to the first before it touches any file.
    const auto primary = shell.claim_primary();
    if (!primary) {
        write_diagnostic("Failed to start " + std::string(kProductName) + ": " + primary.error().text);
        return 1;
    }
    if (!*primary) {
        return 0;
    }
    const AppFolders folders = locate_app_folders(std::nullopt);
    const auto instance_lock = InstanceLock::acquire(folders);
    if (!instance_lock) {
        write_diagnostic(instance_lock.error().text);
        return 1;
    }

    check_version_at_start(web_view.cache);

    // Shared with every command: a command still running when the program
    // ends keeps them.
    const auto states = std::make_shared<StateRegistry>();
    const auto registry = std::make_shared<const CommandRegistry>(build_command_registry());
    CommandLanes commands;
    const ShellHandle handle = shell.handle();

    shell.set_setup_hook([&](const ShellHandle& running) { return setup_application(*states, folders, running); });
    shell.set_command_handler([&](std::string name, nlohmann::json arguments, shell::Reply reply) {
        const CommandLane lane = command_lane(name);
        commands.push(lane, [states, registry, handle, name = std::move(name), arguments = std::move(arguments),
                             reply = std::move(reply)] {
            reply.answer(registry->dispatch_command({*states, handle}, {name, {&arguments}}));
        });
    });
    quit_on_end_signals(shell);
#ifdef LECTARIA_TEST_BUILD
    TestHooks test_hooks(shell, commands);
#endif
    shell.set_run_event_callback([&](shell::RunEvent event) {
        if (event != shell::RunEvent::Exit) {
            return;
        }
#ifdef LECTARIA_TEST_BUILD
        test_hooks.release_held_commands();
#endif
        end_program(commands, *states);
    });
    return shell.run();
}
