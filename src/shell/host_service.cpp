/*
 * Routes a call to the named operation once its arguments are parsed, answering failures on the
 * way.
 */
#include "shell/host_service.hpp"

namespace kivrana {

Operation answer_now(std::function<Result<HostReply>(const HostCall&)> run) {
  return [run = std::move(run)](const HostCall& call, Responder respond) { respond(run(call)); };
}

void HostService::handle(std::string_view operation, const HostRequest& request, Responder respond) const {
  const auto found = operations.find(operation);
  if (found == operations.end()) return respond(not_available(request.command));
  // A binary body is not parsed here; the operation reads it from the request.
  const bool binary = request.content_type.starts_with("application/octet-stream");
  auto args = binary ? CallArgs::none() : CallArgs::parse(request);
  if (!args) return respond(args.failure());
  // Both references end with this call, so an operation that answers later must first copy what it
  // needs.
  found->second(HostCall{request, *args}, std::move(respond));
}

Error not_available(std::string_view command) {
  return {std::string(command) + " is not available", ErrorCode::unavailable};
}

Error bad_arguments(std::string message) { return {std::move(message), ErrorCode::bad_request}; }

}  // namespace kivrana
