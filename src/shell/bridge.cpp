#include "shell/bridge.hpp"

namespace kivrana {

void Bridge::dispatch(const HostRequest& request, Responder respond) const {
  const CallerIdentity& caller = request.caller;
  if (caller.window_label != "main" || caller.origin != own_origin_) {
    respond(HostReply::error(403, request.command + " is not allowed from this page"));
    return;
  }

  const auto dot = request.command.find('.');
  if (dot == std::string::npos) {
    if (auto reply = router_ ? router_(request) : std::nullopt) {
      respond(std::move(*reply));
    } else {
      respond(HostReply::error(404, "unknown command: " + request.command));
    }
    return;
  }

  const std::string_view service_name = std::string_view(request.command).substr(0, dot);
  const std::string_view operation = std::string_view(request.command).substr(dot + 1);
  for (const auto& service : services_) {
    if (service.name != service_name) continue;
    if (const Status allowed = check_permission(permissions_, caller, service_name, operation); !allowed) {
      respond(HostReply::error(403, allowed.error()));
      return;
    }
    service.handle(operation, request, std::move(respond));
    return;
  }
  respond(HostReply::error(404, "unknown command: " + request.command));
}

}  // namespace kivrana
