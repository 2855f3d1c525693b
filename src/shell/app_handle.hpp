#pragma once
// The running application, for the services registered before it exists.
// Bound and read on the main loop only.
namespace kivrana {

class Application;

class AppHandle {
 public:
  void bind(Application* app) { app_ = app; }
  // Null before the application is built and after it is gone.
  Application* get() const { return app_; }

 private:
  Application* app_ = nullptr;
};

}  // namespace kivrana
