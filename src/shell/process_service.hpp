#pragma once
// The process service: restarts the program.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// `executable` is the program's own file as read at start-up (empty when
// unknown); `arguments` is the original command line after the program path.
HostService process_service(std::shared_ptr<const AppHandle> app, std::filesystem::path executable,
                            std::vector<std::string> arguments);

}  // namespace kivrana
