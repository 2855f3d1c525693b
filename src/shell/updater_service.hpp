#pragma once
// The update service's place: its grants and its member, whose check
// answers that no update service is available yet.
#include "shell/host_service.hpp"

namespace kivrana {

HostService updater_service();

}  // namespace kivrana
