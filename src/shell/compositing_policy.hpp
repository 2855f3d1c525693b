#pragma once
// WebKit's accelerated compositing pays off only on a real GPU. With a CPU
// renderer each frame is drawn on the CPU and then composited through GL on
// the CPU again, and the first photo reaches the screen seconds after the
// page holds it; without compositing it is painted at once.
#include <webkit2/webkit2.h>

namespace kivrana {

// Turns compositing off for the view when the machine's GL is a software one
// or missing; leaves WebKit's default on a GPU. The machine is asked once.
void choose_compositing(WebKitWebView* view);

}  // namespace kivrana
