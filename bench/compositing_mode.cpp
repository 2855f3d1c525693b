// The compositing mode the app chooses on this display, by the app's own rule:
// prints "off" when it turns accelerated compositing off, else "default".
// Usage: compositing_mode
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "shell/compositing_policy.hpp"

int main() {
  gtk_init(nullptr, nullptr);
  WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  kivrana::choose_compositing(view);
  const auto policy = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view));
  std::printf("%s\n", policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER ? "off" : "default");
  g_object_unref(view);
  return 0;
}
