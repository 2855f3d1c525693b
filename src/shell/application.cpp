#include "shell/application.hpp"

#include "shell/app_handle.hpp"
#include "shell/automation.hpp"
#include "shell/carried_answers.hpp"
#include "shell/compositing_policy.hpp"
#include "shell/font_setup.hpp"
#include "shell/page_features.hpp"
#include "shell/host_script.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/page_events.hpp"
#include "shell/page_scheme.hpp"
#include "shell/trusted_certificates.hpp"
#include "shell/website_data.hpp"
#include "shell/window_icon.hpp"

namespace kivrana {

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::service(HostService service) {
  services_.push_back(std::move(service));
  return *this;
}

AppBuilder& AppBuilder::commands(CommandRouter router) {
  router_ = std::move(router);
  return *this;
}

AppBuilder& AppBuilder::answer_with_document(std::vector<std::string_view> commands) {
  answered_with_document_ = std::move(commands);
  return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(AppContext context, ApplicationOptions options) {
  if (!context.window(MAIN_WINDOW_LABEL)) return Error{"the configuration defines no window \"main\""};
  // X11 first (XWayland where present): a Wayland window cannot be placed, so
  // the page's window drag and the centring would do nothing there.
  gdk_set_allowed_backends("x11,*");
  // GTK never sees the command line: it is the program's own.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  set_default_window_icon();
  const std::string carried = carried_answers(router_, answered_with_document_);
  Bridge bridge(std::move(router_), std::move(services_), context.permissions);
  return std::unique_ptr<Application>(
      new Application(std::move(context), std::move(state_), std::move(setup_), std::move(bridge), options, carried));
}

namespace {

// The page's language list is the desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), also where
// the C library has no such locale; names with an encoding or modifier and "C" are left out.
void set_desktop_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const char* const* name = g_get_language_names(); *name; ++name) {
    const std::string_view text(*name);
    // With LANG=de_DE.UTF-8 the names include de_DE.UTF-8, de_DE, de.UTF-8, de and C; de_DE and de
    // remain, in that order.
    if (text == "C" || text == "POSIX" || text.find_first_of(".@") != std::string_view::npos) continue;
    names.emplace_back(text);
  }
  // In a plain C locale nothing is left, and the context keeps its own default languages.
  if (names.empty()) return;
  // The list borrows the characters of names, so it is filled only after names has stopped
  // growing. WebKit expects a null pointer at its end.
  std::vector<const char*> list;
  for (const auto& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

}  // namespace

Application::Application(AppContext context, ManagedState state, SetupHook setup, Bridge bridge,
                         ApplicationOptions options, const std::string& carried)
    : context_(std::move(context)),
      state_(std::move(state)),
      setup_(std::move(setup)),
      bridge_(std::move(bridge)),
      options_(options) {
  // Every WebKit process listens for a driver on this address; only test runs may.
  if (!options_.automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");

  const WebsiteDataDirs dirs = website_data_dirs();
  page_fonts_ = page_font_config(dirs.cache);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dirs.data.c_str(), "base-cache-directory", dirs.cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  set_desktop_languages(web_context_);
  register_page_scheme(web_context_, *this);
  trust_certificates(web_context_, context_.security.trusted_certificates);
  if (options_.automation) allow_automation(web_context_, *this);

  if (const auto handle = state_.get<AppHandle>()) handle->bind(this);

  content_ = webkit_user_content_manager_new();
  // The core script first, then the services' members in the order they were registered.
  std::vector<std::string> scripts = {host_core_script(carried)};
  for (const auto& service : bridge_.services())
    if (const std::string_view script = host_script(service.name); !script.empty()) scripts.emplace_back(script);
  const std::string own_pages = std::string(PAGE_ORIGIN) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  for (const auto& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
}

Application::~Application() {
  // Unbound first, so that whatever runs while the windows are torn down finds no application
  // through the handle.
  if (const auto handle = state_.get<AppHandle>()) handle->bind(nullptr);
  // Windows are still open here when quit() came from the driver. Each destroy calls
  // on_window_destroyed, which clears pointers but never removes an entry, so this loop stays
  // valid.
  for (auto& w : windows_)
    if (w.window) gtk_widget_destroy(GTK_WIDGET(w.window));
  g_object_unref(content_);
  g_object_unref(web_context_);
}

// The work is queued before gtk_main() so that it runs inside the loop, ahead of sources of
// default priority. The setup hook comes after the windows and can look them up by label. The Exit
// event is sent after the loop has returned, while the application and its state still exist.
void Application::run(const std::function<void(RunEvent)>& on_run_event) {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        auto* app = static_cast<Application*>(self);
        app->create_windows();
        if (app->setup_) app->setup_(*app);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  on_run_event(RunEvent::Exit);
}

void Application::create_windows() {
  if (!windows_.empty()) return;
  for (const auto& def : context_.windows) {
    // The web process starts with the view, under the page's font configuration.
    const FontConfigForChildren fonts(page_fonts_);
    Window w{.label = def.label};
    w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(w.window, def.title.c_str());
    gtk_window_set_default_size(w.window, def.width, def.height);
    GdkGeometry hints{};
    hints.min_width = def.min_width;
    hints.min_height = def.min_height;
    gtk_window_set_geometry_hints(w.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(w.window, def.decorations);
    gtk_window_set_resizable(w.window, def.resizable);

    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                          content_, "is-controlled-by-automation", options_.automation, nullptr));
    choose_compositing(w.view);
    enable_page_features(w.view);
    lock_navigation(w.view, &context_.permissions.opener_urls);
    // The page (or the driver) asks to close: the window goes, and with the last one the loop.
    g_signal_connect_swapped(w.view, "close", G_CALLBACK(gtk_widget_destroy), w.window);
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_window_destroyed), this);
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));

    const std::string address = std::string(PAGE_ORIGIN) + "/" + def.page;
    webkit_web_view_load_uri(w.view, address.c_str());
    if (def.visible) gtk_widget_show_all(GTK_WIDGET(w.window));
    windows_.push_back(w);
  }
}

// Clears the pointers of the destroyed window and, in the same pass, looks for one still open.
// With two windows, closing the first leaves the loop running and closing the second ends it. The
// label stays in the entry, so lookups by it give null instead of a dead pointer.
void Application::on_window_destroyed(GtkWidget* widget, gpointer self) {
  auto* app = static_cast<Application*>(self);
  bool any_left = false;
  for (auto& w : app->windows_) {
    if (GTK_WIDGET(w.window) == widget) {
      w.window = nullptr;
      w.view = nullptr;
    }
    any_left = any_left || w.window;
  }
  if (!any_left) app->quit();
}

GtkWindow* Application::window(std::string_view label) const {
  for (const auto& w : windows_)
    if (w.label == label) return w.window;
  return nullptr;
}

WebKitWebView* Application::web_view(std::string_view label) const {
  for (const auto& w : windows_)
    if (w.label == label) return w.view;
  return nullptr;
}

std::string Application::label_of(WebKitWebView* view) const {
  // The test for a null view matters: closed windows hold a null view, and a null argument would
  // otherwise match the first of them.
  for (const auto& w : windows_)
    if (view && w.view == view) return w.label;
  return "";
}

void Application::emit(std::string_view label, std::string_view name, std::string_view payload_json) const {
  // An event for a window that is closed, unknown or not yet created is dropped.
  if (WebKitWebView* view = web_view(label)) emit_page_event(view, name, payload_json);
}

void Application::quit() {
  // A second call is normal: after the driver ends the loop, the destructor destroys the last
  // window and comes here again, when there is no loop left for gtk_main_quit() to end.
  if (quitting_) return;
  quitting_ = true;
  gtk_main_quit();
}

}  // namespace kivrana
