#pragma once
// Host-to-page events.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace kivrana {

// Script text that hands the event to __HOST__.__emit. The name and the
// payload travel as JSON string literals, so neither ever runs as code; a
// payload that is not valid JSON makes the page drop the event.
std::string page_event_script(std::string_view name, std::string_view payload_json);

void emit_page_event(WebKitWebView* view, std::string_view name, std::string_view payload_json);

}  // namespace kivrana
