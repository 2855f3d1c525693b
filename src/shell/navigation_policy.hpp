#pragma once
// Keeps the web view on the application's own page.
#include <webkit2/webkit2.h>

namespace kivrana {

// Navigations within the own origin go ahead; every other one, and every
// request for a new window, is refused.
void lock_navigation(WebKitWebView* view);

}  // namespace kivrana
