// The start-up benchmark's baseline: a GTK window of the program's size holding
// a WebKitGTK view with an empty page (one word, so that a contentful paint
// happens), started under WebDriver exactly as the program is.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Empty</title></head>"
    "<body><p>Empty</p></body></html>";

void activate(GtkApplication* application, gpointer) {
    // Automation is allowed per context, so the page gets a context of its own with it switched on
    // before the view is created.
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Both properties can only be set at construction, hence g_object_new instead of a plain
    // constructor call and later setters.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", TRUE, nullptr));
    // When a WebDriver session starts, it is given an application name, and its request for a web
    // view is answered with the view built above. That view travels as user data through both
    // handlers, so the driver works in the existing window.
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                         WebKitApplicationInfo* info = webkit_application_info_new();
                         webkit_application_info_set_name(info, "EmptyPage");
                         webkit_automation_session_set_application_info(session, info);
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer web_view) {
                                              return static_cast<WebKitWebView*>(web_view);
                                          }),
                                          data);
                     }),
                     view);
    // The view holds its own reference to the context, so the one from webkit_web_context_new can
    // be dropped.
    g_object_unref(context);
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "Empty");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Swapped, so that gtk_widget_destroy receives the window and not the view. With its only
    // window gone, the application's run loop ends.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    webkit_web_view_load_html(view, kPage, "about:blank");
    gtk_widget_show_all(window);
}

}  // namespace

int main() {
    GtkApplication* application = gtk_application_new("org.lectaria.StartupBaseline", G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "activate", G_CALLBACK(activate), nullptr);
    // GApplication sees a fixed program name alone, so flags on the real command line never reach
    // its option parsing.
    char* arguments[] = {const_cast<char*>("empty-page"), nullptr};
    const int status = g_application_run(G_APPLICATION(application), 1, arguments);
    g_object_unref(application);
    return status;
}
