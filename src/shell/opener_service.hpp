#pragma once
// The opener service: hands web addresses to the system's default handler
// (the default browser), as far as the permission set's address scope allows.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string_view>

#include "core/permission_check.hpp"
#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// Checks the address strictly against the scope, then opens it without any
// shell; the outcome reaches `done` later, on the main loop.
void open_external_url(const UrlScope& scope, std::string_view url, std::function<void(Status)> done);

HostService opener_service(std::shared_ptr<const AppHandle> app);

}  // namespace kivrana
