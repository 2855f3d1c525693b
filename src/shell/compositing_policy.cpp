#include "shell/compositing_policy.hpp"

#include <epoxy/gl.h>
#include <glob.h>

#include <string>

#include "core/gl_renderer.hpp"

namespace kivrana {
namespace {

// Without a DRM render node there is no GPU to reach, and asking GL would
// only load the CPU renderer (about 50 ms) to hear its name.
bool has_render_node() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// The renderer GDK's GL gives a window of this display; "" without GL. A
// window of its own, never shown, so no window of the app paints through GL.
std::string display_gl_renderer() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(probe);
  std::string name;
  GError* error = nullptr;
  if (GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(probe), &error)) {
    if (gdk_gl_context_realize(context, &error)) {
      gdk_gl_context_make_current(context);
      if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = renderer;
      gdk_gl_context_clear_current();
    }
    g_object_unref(context);
  }
  if (error) g_error_free(error);
  gtk_widget_destroy(probe);
  return name;
}

bool software_gl() {
  static const bool software = !has_render_node() || is_software_renderer(display_gl_renderer());
  return software;
}

}  // namespace

void choose_compositing(WebKitWebView* view) {
  if (!software_gl()) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace kivrana
