#pragma once
// The permission set the main window's page is granted over the host's services.
#include "core/permission_check.hpp"

namespace kivrana {

// Built once with the application context; read-only afterwards.
PermissionSet build_permission_set();

}  // namespace kivrana
