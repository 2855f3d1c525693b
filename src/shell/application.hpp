#pragma once
// The desktop framework: builds the application from the configuration and
// what was registered with the builder, creates the window "main" with its
// web view when the event loop is ready, and runs that loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "config/app_config.hpp"
#include "core/result.hpp"
#include "shell/bridge.hpp"

namespace kivrana {

class Application;

using SetupHook = std::function<void(Application&)>;

enum class RunEvent { Exit };

// Type-indexed managed state shared by the hook, the router and the services.
class ManagedState {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    values_[typeid(T)] = std::move(value);
  }
  template <typename T>
  std::shared_ptr<T> get() const {
    const auto it = values_.find(typeid(T));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

struct ApplicationOptions {
  bool automation = false;  // let WebKitWebDriver drive the window
};

class AppBuilder {
 public:
  template <typename T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    state_.manage(std::move(value));
    return *this;
  }
  AppBuilder& setup(SetupHook hook);
  AppBuilder& service(HostService service);
  AppBuilder& commands(CommandRouter router);
  // Own commands whose answers never change: the page gets them with its
  // document and has them without waiting for a call.
  AppBuilder& answer_with_document(std::vector<std::string_view> commands);

  // Fails when the display cannot be opened or the configuration lacks the window "main".
  Result<std::unique_ptr<Application>> build(AppContext context, ApplicationOptions options);

 private:
  ManagedState state_;
  SetupHook setup_;
  std::vector<HostService> services_;
  CommandRouter router_;
  std::vector<std::string_view> answered_with_document_;
};

class Application {
 public:
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the event loop until the window "main" is gone; then sends the Exit event.
  void run(const std::function<void(RunEvent)>& on_run_event);

  const AppContext& context() const { return context_; }
  const ManagedState& state() const { return state_; }
  const Bridge& bridge() const { return bridge_; }

  // The window and web view with this label, or null.
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  // The label of the window that holds this web view, or "".
  std::string label_of(WebKitWebView* view) const;

  // Sends an event to the page of a window; payload is JSON text.
  void emit(std::string_view label, std::string_view name, std::string_view payload_json) const;

  // Creates the windows of the configuration with their web views, once.
  void create_windows();

  // Ends the event loop (the last window is gone, or the driver left).
  void quit();

 private:
  friend class AppBuilder;
  Application(AppContext context, ManagedState state, SetupHook setup, Bridge bridge, ApplicationOptions options,
              const std::string& carried);

  struct Window {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
  };

  static void on_window_destroyed(GtkWidget* widget, gpointer self);

  AppContext context_;
  ManagedState state_;
  SetupHook setup_;
  Bridge bridge_;
  ApplicationOptions options_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // The web processes' font configuration, when the page needs one here.
  std::optional<std::string> page_fonts_;
  std::vector<Window> windows_;
  bool quitting_ = false;
};

}  // namespace kivrana
