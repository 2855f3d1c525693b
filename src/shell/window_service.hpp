#pragma once
// The window service: frame, position, scale, minimise and maximise, close
// and destroy of the caller's own window, and its close request.
#include <memory>

#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

HostService window_service(std::shared_ptr<const AppHandle> app);

}  // namespace kivrana
