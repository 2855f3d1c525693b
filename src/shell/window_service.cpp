/*
 * Answers the page's window calls by acting on the GTK window the call came from. on_window wraps
 * each body: it finds the window by the caller's label and answers with an error when the
 * application or the window is gone, so a body can count on having both. Plain actions are turned
 * into bodies by acting and answer null. Close and destroy only queue their work on the main loop,
 * so the answer goes out first.
 */
#include "shell/window_service.hpp"

#include <cmath>
#include <string>

#include "shell/application.hpp"
#include "shell/close_request.hpp"

namespace kivrana {

namespace {

using WindowBody = std::function<Result<HostReply>(Application& app, GtkWindow* window, const HostCall& call)>;

// Runs the body on the caller's window, while it is there.
Operation on_window(std::shared_ptr<const AppHandle> app, WindowBody body) {
  // The lookup is made on each call, not when the service is built, because a window can go away
  // between two calls.
  return answer_now([app, body = std::move(body)](const HostCall& call) -> Result<HostReply> {
    Application* running = app->get();
    GtkWindow* window = running ? running->window(call.request.caller.window_label) : nullptr;
    if (!window) return Error{call.request.command + ": the window is gone", ErrorCode::unavailable};
    return body(*running, window, call);
  });
}

// A body that only acts on the window.
WindowBody acting(void (*act)(GtkWindow* window)) {
  return [act](Application&, GtkWindow* window, const HostCall&) -> Result<HostReply> {
    act(window);
    return HostReply::null();
  };
}

Result<HostReply> outer_position(Application&, GtkWindow* window, const HostCall&) {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  // GTK counts in logical pixels and the page gets physical ones: at scale 2 a window at 100, 50
  // is reported as 200, 100.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return HostReply::json("{\"x\":" + std::to_string(x * scale) + ",\"y\":" + std::to_string(y * scale) + "}");
}

Result<HostReply> scale_factor(Application&, GtkWindow* window, const HostCall&) {
  return HostReply::json(std::to_string(gtk_widget_get_scale_factor(GTK_WIDGET(window))));
}

// The position arrives in logical pixels, or in physical ones when marked so.
Result<HostReply> set_position(Application&, GtkWindow* window, const HostCall& call) {
  const auto x = call.args.number("x");
  const auto y = call.args.number("y");
  // NaN needs its own test, since it would pass the comparison with 1e6. The bound keeps the later
  // conversion to int in range.
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || std::abs(*x) > 1e6 || std::abs(*y) > 1e6)
    return bad_arguments("setPosition: the position is not a pair of numbers");
  // gtk_window_move takes logical pixels, so a physical 300 at scale 2 becomes 150. This undoes
  // the multiplication in outer_position.
  const double scale = call.args.flag("physical").value_or(false) ? gtk_widget_get_scale_factor(GTK_WIDGET(window)) : 1.0;
  gtk_window_move(window, static_cast<int>(std::lround(*x / scale)), static_cast<int>(std::lround(*y / scale)));
  return HostReply::null();
}

Result<HostReply> set_decorations(Application&, GtkWindow* window, const HostCall& call) {
  gtk_window_set_decorated(window, call.args.flag("decorations").value_or(true));
  return HostReply::null();
}

Result<HostReply> on_close_requested(Application& app, GtkWindow* window, const HostCall& call) {
  set_page_listens_for_close(window, app.web_view(call.request.caller.window_label),
                             call.args.flag("listening").value_or(true));
  return HostReply::null();
}

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

// Both leave the window after this answer is on its way.
void later(GtkWindow* window, GSourceFunc leave) {
  // The idle source owns a reference to the window until it is removed, so the pointer stays valid
  // even if the window is destroyed before the callback runs.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, leave, g_object_ref(window), g_object_unref);
}

void close_later(GtkWindow* window) {
  later(window, [](gpointer w) -> gboolean {
    request_close(GTK_WINDOW(w));
    return G_SOURCE_REMOVE;
  });
}

void destroy_later(GtkWindow* window) {
  // Unlike close_later, this takes the widget down without going through request_close.
  later(window, [](gpointer w) -> gboolean {
    gtk_widget_destroy(GTK_WIDGET(w));
    return G_SOURCE_REMOVE;
  });
}

}  // namespace

HostService window_service(std::shared_ptr<const AppHandle> app) {
  return {"window",
          {
              {"setDecorations", on_window(app, set_decorations)},
              {"outerPosition", on_window(app, outer_position)},
              {"scaleFactor", on_window(app, scale_factor)},
              {"setPosition", on_window(app, set_position)},
              {"minimize", on_window(app, acting(gtk_window_iconify))},
              {"toggleMaximize", on_window(app, acting(toggle_maximize))},
              {"onCloseRequested", on_window(app, on_close_requested)},
              {"close", on_window(app, acting(close_later))},
              {"destroy", on_window(app, acting(destroy_later))},
          }};
}

}  // namespace kivrana
