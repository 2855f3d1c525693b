/*
 * Delivers host events to the page by evaluating a small generated script in the view.
 */
#include "shell/page_events.hpp"

#include "shell/json_text.hpp"

namespace kivrana {

// The payload is quoted once more: {"a":1} travels as "{\"a\":1}" and JSON.parse restores it.
// Without window.__HOST__ the event is dropped.
std::string page_event_script(std::string_view name, std::string_view payload_json) {
  return "(() => { let payload; try { payload = JSON.parse(" + json_text(payload_json) +
         "); } catch (e) { return; } window.__HOST__ && window.__HOST__.__emit(" + json_text(name) +
         ", payload); })();";
}

// No callback is given, so script errors go unreported.
void emit_page_event(WebKitWebView* view, std::string_view name, std::string_view payload_json) {
  const std::string script = page_event_script(name, payload_json);
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace kivrana
