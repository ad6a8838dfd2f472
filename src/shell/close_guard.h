#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lectaria::shell {

// The window's close asks the page first: while it holds typed text the user
// is asked "Discard changes?" and the window stays unless they discard. A page
// that does not answer never holds the window.
void guard_window_close(GtkWindow* window, WebKitWebView* view);

}  // namespace lectaria::shell
