#include "shell/command_router.hpp"

#include <string>

#include "core/memory_info.hpp"
#include "shell/call_args.hpp"

namespace kivrana {

std::optional<HostReply> command_router(const LaunchFile& launch, const HostRequest& request) {
  if (request.command == "get_launch_file") {
    const std::optional<std::string> path = launch.get();
    return HostReply::json(path ? json_text(*path) : std::string(JSON_NULL));
  }
  if (request.command == "total_memory_mb") return HostReply::json(std::to_string(total_memory_mb()));
  return std::nullopt;
}

}  // namespace kivrana
