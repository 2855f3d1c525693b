#pragma once
// The one dispatch point of every page call: the application's own commands
// go to the command router, "<service>.<operation>" calls to that service once
// the permission set grants them to the caller.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/permission_check.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// Answers an own command at once, or gives nothing when the name is not one of them.
using CommandRouter = std::function<std::optional<HostReply>(const HostRequest&)>;

class Bridge {
 public:
  Bridge(CommandRouter router, std::vector<HostService> services, PermissionSet permissions)
      : router_(std::move(router)), services_(std::move(services)), permissions_(std::move(permissions)) {}

  // Every request gets exactly one answer through the responder. Only the
  // page of the main window, on the application's own origin, is answered.
  void dispatch(const HostRequest& request, Responder respond) const;

  const std::vector<HostService>& services() const { return services_; }

 private:
  CommandRouter router_;
  std::vector<HostService> services_;
  PermissionSet permissions_;
};

}  // namespace kivrana
