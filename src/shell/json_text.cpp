/*
 * Produces the JSON text of replies, from plain strings and flags or from a json-glib tree.
 */
#include "shell/json_text.hpp"

#include <cstdio>

namespace kivrana {

std::string json_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const char c = utf8[at];
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else if (utf8.substr(at, 3) == "\xe2\x80\xa8" || utf8.substr(at, 3) == "\xe2\x80\xa9") {
      // JavaScript long took these two separators for line ends inside string literals.
      out += utf8[at + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      // The loop's own step passes the third byte.
      at += 2;
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

// Takes over the caller's reference to the node.
std::string json_take(JsonNode* node) {
  gchar* text = json_to_string(node, FALSE);
  std::string out = text;
  g_free(text);
  json_node_unref(node);
  return out;
}

}  // namespace kivrana
