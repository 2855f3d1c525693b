#pragma once
// Every host service the page can call, in the order their page members are
// added to __HOST__.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "core/file_scope.hpp"
#include "core/head_start_render.hpp"
#include "core/update_check.hpp"
#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

struct ServiceContext {
  std::shared_ptr<FileScope> scope;       // the folders the page may touch
  std::shared_ptr<const AppHandle> app;   // the running application, once built
  std::vector<std::string> arguments;     // the command line after the program's name
  std::filesystem::path executable;       // the program's own file, read at start-up
  UpdaterSettings updater;                // no update service without a key
  UpdateTransport update_transport;       // how the update service reaches its server
  std::shared_ptr<HeadStartRender> launch_render = nullptr;  // the launch photo's fit copy made ahead
};

std::vector<HostService> host_services(const ServiceContext& context);

}  // namespace kivrana
