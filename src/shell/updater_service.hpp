#pragma once
// The update service: checks the update feed and installs a found update over
// the running executable. Only a build with an update key has it (and so the
// page's __HOST__.updater member).
#include <filesystem>
#include <memory>
#include <optional>

#include "config/app_config.hpp"
#include "core/update_check.hpp"
#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// `executable` is the program's own file as read at start-up; `transport` is
// how the server is reached. No service without a usable key.
std::optional<HostService> updater_service(std::shared_ptr<const AppHandle> app, const UpdaterSettings& settings,
                                           std::filesystem::path executable, UpdateTransport transport);

}  // namespace kivrana
