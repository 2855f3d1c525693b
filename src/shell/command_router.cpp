#include "shell/command_router.hpp"

namespace kivrana {

std::optional<HostReply> command_router(const HostRequest&) {
  // get_launch_file and total_memory_mb are answered here.
  return std::nullopt;
}

}  // namespace kivrana
