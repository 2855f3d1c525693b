/*
 * Routes a page call to its answer: first the caller is checked, then the form of the command name
 * picks the way. A name without a dot goes to the router, one with a dot to the service named
 * before it.
 */
#include "shell/bridge.hpp"

#include "config/app_page.hpp"

namespace kivrana {

namespace {

Error unknown_command(const std::string& command) { return {"unknown command: " + command, ErrorCode::not_found}; }

}  // namespace

void Bridge::dispatch(const HostRequest& request, Responder respond) const {
  const CallerIdentity& caller = request.caller;
  if (caller.window_label != MAIN_WINDOW_LABEL || caller.origin != PAGE_ORIGIN)
    return respond(Error{request.command + " is not allowed from this page", ErrorCode::refused});

  const auto dot = request.command.find('.');
  if (dot == std::string::npos) {
    // An empty router is treated like one that does not know the command.
    auto reply = router_ ? router_(request) : std::nullopt;
    return respond(reply ? Result<HostReply>(std::move(*reply)) : unknown_command(request.command));
  }

  // Split at the first dot: "app.getVersion" gives "app" and "getVersion", and a further dot would
  // stay in the operation. Both views point into request.command.
  const std::string_view service_name = std::string_view(request.command).substr(0, dot);
  const std::string_view operation = std::string_view(request.command).substr(dot + 1);
  for (const auto& service : services_) {
    if (service.name != service_name) continue;
    // Permission is checked before the service sees the call, so an operation without a grant
    // never reaches handle().
    if (const Status allowed = check_permission(permissions_, caller, service_name, operation); !allowed)
      return respond(Error{allowed.error(), ErrorCode::refused});
    return service.handle(operation, request, std::move(respond));
  }
  // Granted, but served by no service of this host.
  const bool granted = check_permission(permissions_, caller, service_name, operation).ok();
  respond(granted ? not_available(request.command) : unknown_command(request.command));
}

}  // namespace kivrana
