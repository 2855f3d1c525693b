#pragma once
// The update service: checks the update feed and installs a found update over
// the running executable. Without a public key there is no __HOST__ member and
// every operation is refused.
#include <filesystem>
#include <memory>

#include "config/app_config.hpp"
#include "shell/app_handle.hpp"
#include "shell/bridge.hpp"

namespace kivrana {

// `executable` is the program's own file as read at start-up.
HostService updater_service(std::shared_ptr<const AppHandle> app, const UpdaterSettings& settings,
                            std::filesystem::path executable);

}  // namespace kivrana
