#pragma once
// The host's local scheme: kivrana://localhost/index.html is the page, from the
// embedded asset table; POSTs to kivrana://localhost/.host/<command> are page calls.
#include <webkit2/webkit2.h>

namespace kivrana {

class Application;

void register_page_scheme(WebKitWebContext* context, Application& app);

}  // namespace kivrana
