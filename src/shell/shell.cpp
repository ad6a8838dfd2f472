/*
 * Builds the GTK application around one window with a web view and runs its event loop. The
 * constructor registers the built-in plugins and connects the signals; claim_primary settles
 * whether this process owns the application, and run enters the loop, where activation calls
 * start. That creates the view and window, begins the page load, runs the set-up hook and shows
 * the window. The callbacks share one ShellState through a raw pointer, so hooks are set before
 * run and the Shell must outlive the loop.
 */
#include "shell/shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/diagnostics.h"
#include "platform/gobject_ptr.h"
#include "shell/app_origin.h"
#include "shell/app_web_view.h"
#include "shell/close_guard.h"
#include "shell/document_policy.h"
#include "shell/embedded_resources.h"
#include "shell/event_hub.h"
#include "shell/event_plugin.h"
#include "shell/url_opener.h"

namespace lectaria::shell {

// Lives on the heap behind Shell's unique_ptr: the signal handlers keep its raw address, which
// must stay the same until the loop has ended.
struct ShellState {
    explicit ShellState(ShellConfig settings)
        : config(std::move(settings)),
          application(gtk_application_new(config.application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS)) {}

    // Stays declared before application: members are initialised in declaration order, and the
    // application is created from config.application_id.
    ShellConfig config;
    const GObjectPtr<GtkApplication> application;
    // Null before the first activation and again after the window is destroyed; start and quit
    // both decide by it.
    GtkWidget* window = nullptr;
    std::shared_ptr<EventHub> events = std::make_shared<EventHub>();
    PageBridge bridge;
    SetupHook setup;
    // Begins as a no-op because start and the shutdown handler call it without a test, unlike
    // setup, which may stay empty.
    RunEventCallback run_event = [](RunEvent) {};
    // Non-zero once the set-up hook has failed; run then returns it in place of the loop's own
    // status.
    int exit_status = 0;
};

namespace {

// GNOME's smallest adaptive width, the narrowest at which the page keeps every control on screen.
constexpr int kNarrowestWindowWidth = 360;

// Commit is the moment the new document replaces the old one, on a reload too. Forgetting earlier
// would silence a page that is still showing; forgetting later could drop listeners the new page
// has just registered.
void forget_listeners_of_old_page(WebKitWebView*, WebKitLoadEvent load_event, gpointer data) {
    if (load_event == WEBKIT_LOAD_COMMITTED) {
        static_cast<ShellState*>(data)->events->forget_all();
    }
}

void load_page(WebKitWebView* view, [[maybe_unused]] const std::string& content_security_policy) {
#ifdef LECTARIA_DEV_SERVER
    webkit_web_view_load_uri(view, page_uri());
#else
    // The document goes with the load: the web process starts parsing without
    // first asking this thread for it. It keeps the address it is served under.
    const std::string document = with_policy_meta(page_file("/index.html"), content_security_policy);
    webkit_web_view_load_html(view, document.c_str(), page_uri());
#endif
}

// The start event: the window with the page exists before the set-up hook runs,
// and the page's requests wait for the hook because both share this thread.
void start(GApplication*, gpointer data) {
    auto& state = *static_cast<ShellState*>(data);
    // A further activation, such as a second launch of the program, brings the existing window
    // forward and does not build another or run the hook again.
    if (state.window != nullptr) {
        gtk_window_present(GTK_WINDOW(state.window));
        return;
    }
    WebKitWebView* view = create_app_web_view(state.config, state.bridge);
    state.events->attach(view);
    // Connected before load_page, so the first commit is seen like later ones.
    g_signal_connect(view, "load-changed", G_CALLBACK(forget_listeners_of_old_page), &state);

    // Belonging to the application, the window keeps the loop running; once it is destroyed, the
    // loop has no window left to hold it and ends.
    state.window = gtk_application_window_new(state.application.get());
    gtk_widget_set_name(state.window, state.config.window_label.c_str());
    gtk_window_set_title(GTK_WINDOW(state.window), state.config.window_title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(state.window), state.config.window_width, state.config.window_height);
    // The -1 sets no minimum height; just the width is bounded.
    gtk_widget_set_size_request(state.window, kNarrowestWindowWidth, -1);
    gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(view));
    // Emitted when the page's script closes its window. The swapped connection passes the window,
    // not the view, to gtk_widget_destroy.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), state.window);
    guard_window_close(GTK_WINDOW(state.window), view);
    // The view goes with its window, so the raw pointers to both are cleared here, whether the
    // page, the user, quit or a failed set-up caused it.
    g_signal_connect(state.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer owner) {
                         auto& shell = *static_cast<ShellState*>(owner);
                         shell.window = nullptr;
                         shell.events->attach(nullptr);
                         shell.bridge.attach(nullptr);
                     }),
                     &state);
    load_page(view, state.config.content_security_policy);

    if (state.setup) {
        // On failure the window is destroyed before it was ever shown, and Ready is not sent. With
        // its window gone the loop ends, and run returns the 1 stored here.
        if (auto ready = state.setup(ShellHandle(state.events->sink())); !ready) {
            write_diagnostic(state.config.setup_failure_prefix + ready.error().text);
            state.exit_status = 1;
            gtk_widget_destroy(state.window);
            return;
        }
    }
    gtk_widget_show_all(state.window);
    state.run_event(RunEvent::Ready);
}

// Serves both roles: in the primary instance it blocks until the loop ends, in a remote one it
// returns after passing the activation on.
int run_application(GtkApplication* application) {
    // The program defines no command-line options: none are passed on.
    char* arguments[] = {const_cast<char*>(g_get_prgname()), nullptr};
    return g_application_run(G_APPLICATION(application), 1, arguments);
}

}  // namespace

Shell::Shell(ShellConfig config) : state_(std::make_unique<ShellState>(std::move(config))) {
    add_event_plugin(state_->bridge, state_->events);
    add_url_opener(state_->bridge);
    g_signal_connect(state_->application.get(), "activate", G_CALLBACK(start), state_.get());
    // GApplication emits this in the primary instance after the main loop ends, so a launch that
    // merely activated another instance sends no Exit.
    g_signal_connect(state_->application.get(), "shutdown", G_CALLBACK(+[](GApplication*, gpointer data) {
                         static_cast<ShellState*>(data)->run_event(RunEvent::Exit);
                     }),
                     state_.get());
}

// Defined here because the unique_ptr needs the complete ShellState to destroy it, and the header
// just declares that type.
Shell::~Shell() = default;

// Registering ahead of run lets the caller learn its role before a window or page is created. On
// false or an error the caller should not go on to run.
Result<bool> Shell::claim_primary() {
    GApplication* application = G_APPLICATION(state_->application.get());
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        return make_error(error->message);
    }
    if (!g_application_get_is_remote(application)) {
        return true;
    }
    // Run on a remote instance, the loop only asks the first one to activate.
    run_application(state_->application.get());
    return false;
}

ShellHandle Shell::handle() const { return ShellHandle(state_->events->sink()); }

void Shell::set_setup_hook(SetupHook hook) { state_->setup = std::move(hook); }

void Shell::set_command_handler(CommandHandler handler) { state_->bridge.set_command_handler(std::move(handler)); }

void Shell::add_plugin(std::string name, PluginHandler handler) {
    state_->bridge.add_plugin(std::move(name), std::move(handler));
}

void Shell::set_run_event_callback(RunEventCallback callback) { state_->run_event = std::move(callback); }

void Shell::quit() {
    // Null before the first activation or when the window has already closed; then just the loop
    // is left to end.
    if (state_->window != nullptr) {
        gtk_widget_destroy(state_->window);
    }
    g_application_quit(G_APPLICATION(state_->application.get()));
}

int Shell::run() {
    // Set before the loop starts, so the window made during activation takes it; without an icon
    // the start goes on.
    if (g_autoptr(GdkPixbuf) icon = window_icon()) {
        gtk_window_set_default_icon(icon);
    }
    const int status = run_application(state_->application.get());
    return state_->exit_status != 0 ? state_->exit_status : status;
}

}  // namespace lectaria::shell
