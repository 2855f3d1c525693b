#include "shell/page_events.hpp"

#include <cstdio>

namespace kivrana {

namespace {

// A JSON string literal that is also safe inside a script: no raw line
// separators or "</" sequences.
std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      default:
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  // U+2028 and U+2029 end a line in older script parsers.
  for (std::size_t at; (at = out.find("\xe2\x80\xa8")) != std::string::npos;) out.replace(at, 3, "\\u2028");
  for (std::size_t at; (at = out.find("\xe2\x80\xa9")) != std::string::npos;) out.replace(at, 3, "\\u2029");
  return out + "\"";
}

}  // namespace

std::string page_event_script(std::string_view name, std::string_view payload_json) {
  return "(() => { let payload; try { payload = JSON.parse(" + json_quote(payload_json) +
         "); } catch (e) { return; } window.__HOST__ && window.__HOST__.__emit(" + json_quote(name) +
         ", payload); })();";
}

void emit_page_event(WebKitWebView* view, std::string_view name, std::string_view payload_json) {
  const std::string script = page_event_script(name, payload_json);
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace kivrana
