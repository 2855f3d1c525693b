#pragma once
// The one dispatch point of every page call: the application's own commands
// go to the command router, "<service>.<operation>" calls to that service once
// the permission set grants them to the caller.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/permission_check.hpp"
#include "shell/host_call.hpp"

namespace kivrana {

// Answers an own command at once, or gives nothing when the name is not one of them.
using CommandRouter = std::function<std::optional<HostReply>(const HostRequest&)>;

// A host service: its member script for __HOST__ and its operations.
struct HostService {
  std::string name;    // the member name under __HOST__ and the command prefix
  std::string script;  // injected after the core script; adds __HOST__.<name>
  std::function<void(std::string_view operation, const HostRequest&, Responder)> handle;
};

class Bridge {
 public:
  Bridge(CommandRouter router, std::vector<HostService> services, std::string own_origin, PermissionSet permissions)
      : router_(std::move(router)),
        services_(std::move(services)),
        own_origin_(std::move(own_origin)),
        permissions_(std::move(permissions)) {}

  // Every request gets exactly one answer through the responder.
  void dispatch(const HostRequest& request, Responder respond) const;

  const std::vector<HostService>& services() const { return services_; }

 private:
  CommandRouter router_;
  std::vector<HostService> services_;
  std::string own_origin_;
  PermissionSet permissions_;
};

}  // namespace kivrana
