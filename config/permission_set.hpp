#pragma once
// The permission set the main window's page is granted over the host's services.
#include <string_view>

#include "core/permission_check.hpp"

namespace kivrana {

// The origin of the application's own page, served from the embedded assets.
inline constexpr std::string_view APP_PAGE_ORIGIN = "kivrana://localhost";

// The one window every grant names.
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Built once with the application context; read-only afterwards.
PermissionSet build_permission_set();

}  // namespace kivrana
