#pragma once
// The application's own page commands, outside the permission set.
#include <optional>

#include "shell/host_call.hpp"

namespace kivrana {

// The answer to one of the own commands, or nothing when the name is not one
// of them (the page's call is then rejected).
std::optional<HostReply> command_router(const HostRequest& request);

}  // namespace kivrana
