/*
 * Tells the user that the limit is reached, in a modal box or, when GTK cannot open a display, on
 * stderr.
 */
#include "shell/instance_limit.hpp"

#include <gtk/gtk.h>

#include <iostream>

namespace kivrana {

namespace {

constexpr char kLimitMessage[] = "Kivranaはすでに3つ起動しています。同時に開けるのは3つまでです。";

}  // namespace

int refuse_another_instance() {
  // Has to precede gtk_init_check, which opens the display.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << kLimitMessage << "\n";
    return 0;
  }
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", kLimitMessage);
  gtk_window_set_title(GTK_WINDOW(box), "Kivrana");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return 0;
}

}  // namespace kivrana
