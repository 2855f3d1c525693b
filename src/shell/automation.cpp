/*
 * Connects a WebDriver session to the running application. allow_automation() opens the web
 * context to sessions; when one starts, it is told the program's name and version and gets two
 * handlers. One hands over the main window's view, the other ends the event loop when the session
 * closes. The handlers keep a plain pointer to the application, which therefore has to outlive the
 * signals.
 */
#include "shell/automation.hpp"

#include "shell/application.hpp"

namespace kivrana {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The one window's view, built controlled by automation, is the session's
  // first and only browsing context.
  static bool handed_out = false;
  auto* app = static_cast<Application*>(data);
  // The flag is static, so it holds for the whole process: a second request, from this session or
  // a later one, gets null.
  if (handed_out) return nullptr;
  handed_out = true;
  app->create_windows();  // the driver may ask before the loop's first idle
  return app->web_view(MAIN_WINDOW_LABEL);
}

void on_will_close(WebKitAutomationSession*, gpointer data) { static_cast<Application*>(data)->quit(); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<Application*>(data);
  const AppIdentity& id = app->context().identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, id.package_name.c_str());
  webkit_application_info_set_version(info, id.version.major, id.version.minor, id.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
  g_signal_connect(session, "will-close", G_CALLBACK(on_will_close), app);
}

}  // namespace

void allow_automation(WebKitWebContext* context, Application& app) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace kivrana
