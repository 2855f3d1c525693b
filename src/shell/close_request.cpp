/*
 * Holds a window's close while its page decides. The first call of set_page_listens_for_close()
 * attaches one guard to the window, and the signal handlers, the timer and the pending script
 * share it. A close then goes through ask_page(), which starts the timer and sends the event. If
 * the page takes the event the timer stops and the window stays until something destroys it; if
 * the script fails or the time runs out, the window is destroyed.
 */
#include "shell/close_request.hpp"

#include <memory>
#include <string>

#include "shell/page_events.hpp"

namespace kivrana {

namespace {

constexpr const char* kGuardKey = "kivrana-close-guard";

// The two pointers are not owned. A script's answer can arrive after the window has been
// destroyed, so each holder keeps its own shared reference to the guard and gone tells that window
// must not be used. A silence_timer of 0 means that none is running.
struct CloseGuard {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool page_listens = false;
  bool gone = false;
  guint silence_timer = 0;
};

using GuardRef = std::shared_ptr<CloseGuard>;

GuardRef* guard_of(GtkWindow* window) { return static_cast<GuardRef*>(g_object_get_data(G_OBJECT(window), kGuardKey)); }

void stop_timer(CloseGuard& guard) {
  // Removing the source also runs its destroy notify, which frees the timer's reference to the
  // guard.
  if (guard.silence_timer) g_source_remove(guard.silence_timer);
  guard.silence_timer = 0;
}

void destroy(CloseGuard& guard) {
  stop_timer(guard);
  if (!guard.gone) gtk_widget_destroy(GTK_WIDGET(guard.window));
}

// The page's script thread took the event: its handlers decide from here on.
void on_event_taken(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the reference handed over in ask_page(), so each return path frees it.
  std::unique_ptr<GuardRef> guard(static_cast<GuardRef*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    g_error_free(error);
    destroy(**guard);  // the page could not take it: close as without a listener
    return;
  }
  stop_timer(**guard);
}

void ask_page(const GuardRef& guard) {
  // A second close during the wait sends the event again but keeps the first timer, so repeated
  // clicks do not push the deadline back.
  if (!guard->silence_timer) {
    guard->silence_timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, CLOSE_ANSWER_SECONDS,
        [](gpointer data) -> gboolean {
          auto& g = **static_cast<GuardRef*>(data);
          // Cleared first, so that destroy() does not remove the source that is running now; the
          // return value ends it.
          g.silence_timer = 0;
          destroy(g);
          return G_SOURCE_REMOVE;
        },
        new GuardRef(guard), [](gpointer data) { delete static_cast<GuardRef*>(data); });
  }
  const std::string script = page_event_script("close-requested", "null");
  webkit_web_view_evaluate_javascript(guard->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, on_event_taken, new GuardRef(guard));
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  const GuardRef& guard = *static_cast<GuardRef*>(data);
  if (!guard->page_listens) return FALSE;  // the default: the window goes
  ask_page(guard);
  // TRUE stops GTK's default handling, which would destroy the window.
  return TRUE;
}

void on_window_gone(GtkWidget*, gpointer data) {
  CloseGuard& guard = **static_cast<GuardRef*>(data);
  guard.gone = true;
  stop_timer(guard);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Once committed, a new document has replaced the one that asked to listen, so it has to ask
  // again.
  if (event == WEBKIT_LOAD_COMMITTED) (*static_cast<GuardRef*>(data))->page_listens = false;
}

void free_guard(gpointer data, GClosure*) { delete static_cast<GuardRef*>(data); }

GuardRef& guard_for(GtkWindow* window, WebKitWebView* view) {
  // Later calls reuse the guard, so the handlers are connected once for each window; the view
  // passed then is not looked at.
  if (GuardRef* existing = guard_of(window)) return *existing;
  auto* guard = new GuardRef(std::make_shared<CloseGuard>(CloseGuard{window, view}));
  // The window's data and each handler get a separate heap reference, freed with the data or the
  // closure that holds it. The guard itself goes with the last of them.
  g_object_set_data_full(G_OBJECT(window), kGuardKey, guard, [](gpointer data) { delete static_cast<GuardRef*>(data); });
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete_event), new GuardRef(*guard), free_guard,
                        GConnectFlags{});
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_window_gone), new GuardRef(*guard), free_guard,
                        GConnectFlags{});
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), new GuardRef(*guard), free_guard,
                        GConnectFlags{});
  return *guard;
}

}  // namespace

void set_page_listens_for_close(GtkWindow* window, WebKitWebView* view, bool listens) {
  guard_for(window, view)->page_listens = listens;
}

void request_close(GtkWindow* window) {
  GuardRef* guard = guard_of(window);
  if (guard && (*guard)->page_listens) {
    ask_page(*guard);
  } else {
    // Destroying a window directly emits no delete-event, so on_delete_event does not run on this
    // path.
    gtk_widget_destroy(GTK_WIDGET(window));
  }
}

}  // namespace kivrana
