#pragma once
// Lets WebKitWebDriver drive the window (only with the --automation switch).
#include <webkit2/webkit2.h>

namespace kivrana {

class Application;

void allow_automation(WebKitWebContext* context, Application& app);

}  // namespace kivrana
