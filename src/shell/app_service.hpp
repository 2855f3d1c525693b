#pragma once
// The application-information service: the program's name and version.
#include <memory>

#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

HostService app_service(std::shared_ptr<const AppHandle> app);

}  // namespace kivrana
