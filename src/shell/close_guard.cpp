/*
 * Holds back a window's close until the page has said whether it has unsaved text. ask_the_page
 * catches delete-event and starts a script; page_answered gets the result later and either
 * destroys the window or has ask_the_user show a dialog, whose response goes to answer. The open
 * dialog is remembered as data on the window, where a further close finds it.
 */
#include "shell/close_guard.h"

namespace lectaria::shell {

namespace {

// The page's own words for the same question.
constexpr const char* kQuestion = "Discard changes?";
constexpr const char* kStandingQuestion = "lectaria-close-question";
constexpr const char* kHoldsUnsaved = "window.__LECTARIA_HOLDS_UNSAVED__?.() === true";

void answer(GtkDialog* question, gint response, gpointer window) {
    // The dialog goes first, while the window still exists, so its destroy handler can clear the
    // stored pointer. Closing the dialog or pressing Escape gives a response other than ACCEPT and
    // keeps the window. gtk_widget_destroy emits no delete-event, so discarding does not ask
    // again.
    gtk_widget_destroy(GTK_WIDGET(question));
    if (response == GTK_RESPONSE_ACCEPT) {
        gtk_widget_destroy(GTK_WIDGET(window));
    }
}

void ask_the_user(GtkWindow* window) {
    GtkWidget* question =
        gtk_message_dialog_new(window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kQuestion);
    gtk_window_set_title(GTK_WINDOW(question), kQuestion);
    gtk_dialog_add_button(GTK_DIALOG(question), "_Keep Editing", GTK_RESPONSE_CANCEL);
    GtkWidget* discard = gtk_dialog_add_button(GTK_DIALOG(question), "_Discard", GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(discard), "destructive-action");
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
    g_signal_connect_object(question, "response", G_CALLBACK(answer), window, G_CONNECT_DEFAULT);
    g_object_set_data(G_OBJECT(window), kStandingQuestion, question);
    // The window stores a bare pointer that keeps nothing alive. It is cleared on destroy, however
    // the dialog ends, or the next close would present a freed widget.
    g_signal_connect_object(question, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer owner) {
                                g_object_set_data(G_OBJECT(owner), kStandingQuestion, nullptr);
                            }),
                            window, G_CONNECT_DEFAULT);
    gtk_widget_show(question);
}

void page_answered(GObject* view, GAsyncResult* result, gpointer) {
    g_autoptr(JSCValue) holds = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    // Gone with its window meanwhile (the program ending), the view has no one to ask for.
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // For a widget without a parent, gtk_widget_get_toplevel returns the widget itself, so the
    // result has to be tested before it is treated as a window.
    if (!gtk_widget_is_toplevel(window)) {
        return;
    }
    // A failed evaluation leaves holds null, and a page that lacks the function yields false. Both
    // let the window close.
    if (holds != nullptr && jsc_value_to_boolean(holds)) {
        ask_the_user(GTK_WINDOW(window));
    } else {
        gtk_widget_destroy(window);
    }
}

gboolean ask_the_page(GtkWidget* window, GdkEvent*, gpointer view) {
    // A second close while the question stands only brings it forward.
    if (auto* question = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kStandingQuestion))) {
        gtk_window_present(GTK_WINDOW(question));
        return TRUE;
    }
    if (!webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view))) {
        // FALSE lets GTK carry on and destroy the window, since a hung page could not run the
        // script.
        return FALSE;
    }
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kHoldsUnsaved, -1, nullptr, nullptr, nullptr,
                                        page_answered, nullptr);
    // TRUE stops this close because the answer comes asynchronously; from here on page_answered
    // decides.
    return TRUE;
}

}  // namespace

void guard_window_close(GtkWindow* window, WebKitWebView* view) {
    g_signal_connect_object(window, "delete-event", G_CALLBACK(ask_the_page), view, G_CONNECT_DEFAULT);
}

}  // namespace lectaria::shell
