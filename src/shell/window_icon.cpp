/*
 * Decodes the embedded PNG and makes it the default icon of GTK windows.
 */
#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

#include <cstddef>

namespace kivrana {

extern const unsigned char WINDOW_ICON_PNG[];
extern const std::size_t WINDOW_ICON_PNG_SIZE;

void set_default_window_icon() {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  const bool read = gdk_pixbuf_loader_write(loader, WINDOW_ICON_PNG, WINDOW_ICON_PNG_SIZE, nullptr);
  // Close stands first because a loader must be closed even after a failed write. The pixbuf
  // belongs to the loader, hence the unref at the end.
  if (gdk_pixbuf_loader_close(loader, nullptr) && read)
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
  g_object_unref(loader);
}

}  // namespace kivrana
