/*
 * Answers two calls with the name and version in the running application's identity. Both share
 * one helper that takes the field as a member pointer. The handle is read at each call, so the
 * service can be built before the application.
 */
#include "shell/app_service.hpp"

#include "shell/application.hpp"
#include "shell/json_text.hpp"

namespace kivrana {

namespace {

// The answer for the running application's identity.
Operation identity_text(std::shared_ptr<const AppHandle> app, std::string AppIdentity::*field) {
  return answer_now([app, field](const HostCall& call) -> Result<HostReply> {
    if (!app->get()) return Error{call.request.command + ": the application is not running", ErrorCode::unavailable};
    return HostReply::json(json_text(app->get()->context().identity.*field));
  });
}

}  // namespace

HostService app_service(std::shared_ptr<const AppHandle> app) {
  return {"app", {{"getVersion", identity_text(app, &AppIdentity::version_text)},
                  {"getName", identity_text(app, &AppIdentity::product_name)}}};
}

}  // namespace kivrana
