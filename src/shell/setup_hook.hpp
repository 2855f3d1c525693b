#pragma once
// Runs once when the window "main" exists: the instance-limit exit, or the
// window's frame, fit onto its monitor and centring.
namespace kivrana {

class Application;

void setup_hook(Application& app, bool too_many);

}  // namespace kivrana
