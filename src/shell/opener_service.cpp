#include "shell/opener_service.hpp"

#include <gio/gio.h>

#include "shell/application.hpp"
#include "shell/call_args.hpp"

namespace kivrana {

namespace {

constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.opener) return;
  const opener = Object.freeze({
    openUrl: (url) => host.core.invoke('opener.openUrl', { url: String(url) }).then(() => undefined),
  });
  Object.defineProperty(host, 'opener', { value: opener, enumerable: true });
})();
)JS";

using Done = std::function<void(Status)>;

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
    done(allowed);
    return;
  }
  const std::string address(url);
  g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, on_launched, new Done(std::move(done)));
}

HostService opener_service(std::shared_ptr<const AppHandle> app) {
  return {"opener", kScript, [app](std::string_view operation, const HostRequest& request, Responder respond) {
            auto args = CallArgs::parse(request);
            const auto url = args ? args->text("url") : std::nullopt;
            if (operation != "openUrl") {
              respond(HostReply::error(501, "opener." + std::string(operation) + " is not available"));
            } else if (!url) {
              respond(HostReply::error(400, args ? "openUrl: the address is missing" : args.error()));
            } else if (!app->get()) {
              respond(HostReply::error(503, "openUrl: the application is not running"));
            } else {
              open_external_url(app->get()->context().permissions.opener_urls, *url, [respond](Status opened) {
                respond(opened ? HostReply::json(std::string(JSON_NULL)) : HostReply::error(403, opened.error()));
              });
            }
          }};
}

}  // namespace kivrana
