/*
 * Opens addresses in the desktop's default handler after checking them against a scope. The
 * service operation and the navigation policy share open_external_url, which reports through a
 * callback: at once when the scope refuses, otherwise when GIO finishes the launch.
 */
#include "shell/opener_service.hpp"

#include <gio/gio.h>

#include "shell/application.hpp"

namespace kivrana {

namespace {

using Done = std::function<void(Status)>;

// Owns the heap-allocated callback passed as data, so it is freed after its single call, whether
// the launch worked or failed.
void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    (*done)(ok_status());
  } else {
    (*done)(Error{std::string("cannot open the address: ") + error->message});
    g_error_free(error);
  }
}

}  // namespace

void open_external_url(const UrlScope& scope, std::string_view url, Done done) {
  if (const Status allowed = check_url(scope, url); !allowed) {
    done(Error{allowed.error(), ErrorCode::refused});
    return;
  }
  // A string_view need not end in NUL, but GIO takes a C string.
  const std::string address(url);
  g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, on_launched, new Done(std::move(done)));
}

HostService opener_service(std::shared_ptr<const AppHandle> app) {
  Operation open_url = [app](const HostCall& call, Responder respond) {
    const auto url = call.args.text("url");
    if (!url) return respond(bad_arguments("openUrl: the address is missing"));
    if (!app->get()) return respond(Error{"openUrl: the application is not running", ErrorCode::unavailable});
    open_external_url(app->get()->context().permissions.opener_urls, *url, [respond](Status opened) {
      if (!opened) return respond(opened.failure());
      respond(HostReply::null());
    });
  };
  return {"opener", {{"openUrl", std::move(open_url)}}};
}

}  // namespace kivrana
