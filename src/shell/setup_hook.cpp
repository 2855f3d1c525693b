#include "shell/setup_hook.hpp"

#include <algorithm>
#include <cstdlib>

#include "shell/application.hpp"
#include "shell/launch_file.hpp"

namespace kivrana {

namespace {

constexpr double kFitWidth = 0.96;   // of the monitor's full width
constexpr double kFitHeight = 0.92;  // of the monitor's full height

[[noreturn]] void refuse_another_instance() {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                          "Kivranaはすでに3つ起動しています。同時に開けるのは3つまでです。");
  gtk_window_set_title(GTK_WINDOW(box), "Kivrana");
  gtk_dialog_run(GTK_DIALOG(box));
  std::exit(0);
}

// GTK reports the monitor and the window in logical units already, so the
// scale factor cancels out of the comparison.
void fit_and_centre(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface) : nullptr;
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  const double max_width = area.width * kFitWidth;
  const double max_height = area.height * kFitHeight;
  if (width > max_width || height > max_height) {
    width = static_cast<int>(std::min<double>(width, max_width));
    height = static_cast<int>(std::min<double>(height, max_height));
    gtk_window_resize(window, width, height);
  }
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

}  // namespace

void setup_hook(Application& app, bool too_many) {
  if (too_many) refuse_another_instance();
  GtkWindow* window = app.window("main");
  if (!window) return;
  // A photo from the command line opens in the frameless view mode.
  const auto launch = app.state().get<LaunchFile>();
  gtk_window_set_decorated(window, !(launch && launch->get()));
  fit_and_centre(window);
}

}  // namespace kivrana
