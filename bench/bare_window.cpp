// The least a GTK 3 + WebKitGTK window can cost: a window of the app's size
// showing a tiny page in the app's background colour, with WebKit's defaults.
// --no-compositing turns accelerated compositing off; a file argument shows
// that HTML instead (the app's page without the host around it).
// Usage: bare_window [--no-compositing] [page.html]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  gtk_init(nullptr, nullptr);
  bool compositing = true;
  std::string html = "<!doctype html><html><body style=\"background:#0f0f10;color:#eee\">bare</body></html>";
  for (int i = 1; i < argc; ++i) {
    gchar* text = nullptr;
    if (std::strcmp(argv[i], "--no-compositing") == 0) {
      compositing = false;
    } else if (g_file_get_contents(argv[i], &text, nullptr, nullptr)) {
      html = text;
      g_free(text);
    } else {
      g_printerr("bare_window: cannot read %s\n", argv[i]);
      return 2;
    }
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 900);
  GtkWidget* view = webkit_web_view_new();
  if (!compositing) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://localhost.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
