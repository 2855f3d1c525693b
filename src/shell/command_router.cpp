/*
 * Answers two commands directly, one from the launch file and one from the memory size; an empty
 * result means that the name is neither of them.
 */
#include "shell/command_router.hpp"

#include <string>

#include "core/memory_info.hpp"
#include "shell/json_text.hpp"

namespace kivrana {

std::optional<HostReply> command_router(const LaunchFile& launch, const HostRequest& request) {
  if (request.command == "get_launch_file") {
    const std::optional<std::string> path = launch.get();
    return path ? HostReply::json(json_text(*path)) : HostReply::null();
  }
  if (request.command == "total_memory_mb") return HostReply::json(std::to_string(total_memory_mb()));
  return std::nullopt;
}

}  // namespace kivrana
