#pragma once
// Keeps the web view on the application's own page, and hands the page's
// new-window links to the opener.
#include <webkit2/webkit2.h>

#include "core/url_scope.hpp"

namespace kivrana {

// Navigations within the own origin go ahead; every other one, and every
// request for a new window, is refused. A primary-button click without Meta
// or Alt on a link that opens a new window (target "_blank", or Ctrl or Shift
// held) to an http, https, mailto or tel address goes to the opener, which
// opens what `link_scope` allows. The scope outlives the view.
void lock_navigation(WebKitWebView* view, const UrlScope* link_scope);

}  // namespace kivrana
