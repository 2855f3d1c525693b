/*
 * Reduces an address to its origin for comparison; null or unparsable input gives "".
 */
#include "shell/page_origin.hpp"

#include <glib.h>

namespace kivrana {

std::string origin_of(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!parsed) return "";
  std::string origin;
  if (const char* host = g_uri_get_host(parsed); host && *host) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (const int port = g_uri_get_port(parsed); port != -1) origin += ":" + std::to_string(port);
  }
  g_uri_unref(parsed);
  return origin;
}

}  // namespace kivrana
