#pragma once
// The application icon as every window's default icon.
namespace kivrana {

// Sets GTK's default window icon; a failure leaves the windows without one.
void set_default_window_icon();

}  // namespace kivrana
