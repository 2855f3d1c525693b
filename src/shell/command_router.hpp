#pragma once
// The application's own page commands, outside the permission set.
#include <optional>

#include "shell/host_call.hpp"
#include "shell/launch_file.hpp"

namespace kivrana {

// The answer to "get_launch_file" (the launch photo's path, or null) or
// "total_memory_mb" (physical memory in whole MiB), names compared exactly;
// nothing for any other name (the page's call is then rejected).
std::optional<HostReply> command_router(const LaunchFile& launch, const HostRequest& request);

}  // namespace kivrana
