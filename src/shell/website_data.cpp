#include "shell/website_data.hpp"

#include <glib.h>

namespace kivrana {

namespace {

std::string joined(const char* base, const char* name) {
  char* path = g_build_filename(base, name, nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

}  // namespace

// GLib applies the XDG fallbacks to the home directory.
WebsiteDataDirs website_data_dirs() {
  return {joined(g_get_user_data_dir(), "kivrana"), joined(g_get_user_cache_dir(), "kivrana")};
}

}  // namespace kivrana
