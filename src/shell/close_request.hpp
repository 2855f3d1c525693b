#pragma once
// The close request of a window whose page listens for it: a close (the
// frame's button, or the window service's close) is held, the page hears
// "close-requested", and its handlers either destroy the window or keep it.
// A window whose page does not listen closes at once; so does one whose page
// does not take the event within CLOSE_ANSWER_SECONDS (a hung page).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kivrana {

inline constexpr unsigned CLOSE_ANSWER_SECONDS = 5;

// Whether the page of this window listens; a new page load ends listening.
void set_page_listens_for_close(GtkWindow* window, WebKitWebView* view, bool listens);

// Asks the page when it listens, else destroys the window.
void request_close(GtkWindow* window);

}  // namespace kivrana
