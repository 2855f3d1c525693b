#pragma once
// Runs once when the window "main" exists: the window's frame, fit onto its
// monitor and centring.
namespace kivrana {

class Application;

void setup_hook(Application& app);

}  // namespace kivrana
