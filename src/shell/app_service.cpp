#include "shell/app_service.hpp"

#include "shell/application.hpp"
#include "shell/call_args.hpp"

namespace kivrana {

HostService app_service(std::shared_ptr<const AppHandle> app) {
  return {"app", "", [app](std::string_view operation, const HostRequest&, Responder respond) {
            if (!app->get()) {
              respond(HostReply::error(503, "app." + std::string(operation) + ": the application is not running"));
              return;
            }
            const AppIdentity& identity = app->get()->context().identity;
            if (operation == "getVersion") {
              respond(HostReply::json(json_text(identity.version_text)));
            } else if (operation == "getName") {
              respond(HostReply::json(json_text(identity.product_name)));
            } else {
              respond(HostReply::error(501, "app." + std::string(operation) + " is not available"));
            }
          }};
}

}  // namespace kivrana
