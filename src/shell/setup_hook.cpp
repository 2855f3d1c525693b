#include "shell/setup_hook.hpp"

#include "core/window_fit.hpp"
#include "shell/application.hpp"
#include "shell/launch_file.hpp"

namespace kivrana {

namespace {

// GTK measures the monitor and the window in logical pixels; the fit takes physical ones.
void fit_and_centre(GtkWindow* window, const WindowDefinition& def) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface) : nullptr;
  // Without a GDK window there is no monitor to measure, so size and position stay unchanged.
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  if (const auto fitted = fit_window_to_monitor({area.width * scale, area.height * scale}, scale,
                                                {width * scale, height * scale}, {def.min_width, def.min_height})) {
    width = fitted->width;
    height = fitted->height;
    gtk_window_resize(window, width, height);
  }
  // Uses the fitted size rather than asking GTK again, since a resize may not have taken effect
  // yet. A monitor at x 1920, 1920 wide, puts a 1280-wide window at 1920 + 640 / 2 = 2240.
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

void setup_hook(Application& app) {
  GtkWindow* window = app.window(MAIN_WINDOW_LABEL);
  if (!window) return;
  // A photo from the command line opens in the frameless view mode.
  const auto launch = app.state().get<LaunchFile>();
  gtk_window_set_decorated(window, !(launch && launch->get()));
  fit_and_centre(window, *app.context().window(MAIN_WINDOW_LABEL));
}

}  // namespace kivrana
