#include "shell/window_service.hpp"

#include <cmath>
#include <string>

#include "shell/application.hpp"
#include "shell/call_args.hpp"
#include "shell/close_request.hpp"

namespace kivrana {

namespace {

HostReply nothing() { return HostReply::json(std::string(JSON_NULL)); }

HostReply outer_position(GtkWindow* window) {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  return HostReply::json("{\"x\":" + std::to_string(x * scale) + ",\"y\":" + std::to_string(y * scale) + "}");
}

// The position arrives in logical pixels, or in physical ones when marked so.
HostReply set_position(GtkWindow* window, const CallArgs& args) {
  const auto x = args.number("x");
  const auto y = args.number("y");
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y) || std::abs(*x) > 1e6 || std::abs(*y) > 1e6)
    return HostReply::error(400, "setPosition: the position is not a pair of numbers");
  const double scale = args.flag("physical").value_or(false) ? gtk_widget_get_scale_factor(GTK_WIDGET(window)) : 1.0;
  gtk_window_move(window, static_cast<int>(std::lround(*x / scale)), static_cast<int>(std::lround(*y / scale)));
  return nothing();
}

HostReply run(Application& app, GtkWindow* window, std::string_view operation, const HostRequest& request) {
  auto args = CallArgs::parse(request);
  if (!args) return HostReply::error(400, args.error());
  if (operation == "setDecorations") {
    gtk_window_set_decorated(window, args->flag("decorations").value_or(true));
    return nothing();
  }
  if (operation == "outerPosition") return outer_position(window);
  if (operation == "scaleFactor") return HostReply::json(std::to_string(gtk_widget_get_scale_factor(GTK_WIDGET(window))));
  if (operation == "setPosition") return set_position(window, *args);
  if (operation == "minimize") {
    gtk_window_iconify(window);
    return nothing();
  }
  if (operation == "toggleMaximize") {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    return nothing();
  }
  if (operation == "onCloseRequested") {
    set_page_listens_for_close(window, app.web_view(request.caller.window_label), args->flag("listening").value_or(true));
    return nothing();
  }
  // Both leave the window after this answer is on its way.
  if (operation == "close" || operation == "destroy") {
    const bool ask = operation == "close";
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                    ask ? GSourceFunc([](gpointer w) -> gboolean {
                      request_close(GTK_WINDOW(w));
                      return G_SOURCE_REMOVE;
                    })
                        : GSourceFunc([](gpointer w) -> gboolean {
                            gtk_widget_destroy(GTK_WIDGET(w));
                            return G_SOURCE_REMOVE;
                          }),
                    g_object_ref(window), g_object_unref);
    return nothing();
  }
  return HostReply::error(501, "window." + std::string(operation) + " is not available");
}

}  // namespace

HostService window_service(std::shared_ptr<const AppHandle> app) {
  return {"window", "", [app](std::string_view operation, const HostRequest& request, Responder respond) {
            Application* running = app->get();
            GtkWindow* window = running ? running->window(request.caller.window_label) : nullptr;
            if (!window) {
              respond(HostReply::error(410, "window." + std::string(operation) + ": the window is gone"));
              return;
            }
            respond(run(*running, window, operation, request));
          }};
}

}  // namespace kivrana
