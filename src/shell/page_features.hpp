#pragma once
// Web features the page relies on that WebKitGTK ships switched off.
#include <webkit2/webkit2.h>

namespace kivrana {

// Turns on idle callbacks (requestIdleCallback) in the view's settings, so
// background work waits for an idle slot instead of a fixed timer.
void enable_page_features(WebKitWebView* view);

}  // namespace kivrana
