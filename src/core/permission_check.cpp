/*
 * Refuses a call unless a grant listed under its service and operation matches the caller; an
 * operation without an entry is refused outright.
 */
#include "core/permission_check.hpp"

#include <algorithm>

namespace kivrana {

Status check_permission(const PermissionSet& set, const CallerIdentity& caller, std::string_view service,
                        std::string_view operation) {
  const std::string name = std::string(service) + "." + std::string(operation);
  const auto entry = set.allowed.find(OperationName(service, operation));
  if (entry == set.allowed.end()) return Error{"not allowed: " + name + " is not a granted operation"};
  const auto& grants = entry->second;
  // One grant must match both parts: origin A in one grant and the window in another do not add
  // up.
  const bool granted = std::any_of(grants.begin(), grants.end(), [&](const CommandGrant& grant) {
    return grant.origin == caller.origin &&
           std::find(grant.windows.begin(), grant.windows.end(), caller.window_label) != grant.windows.end();
  });
  if (!granted) return Error{"not allowed: " + name + " for this window or page"};
  return ok_status();
}

}  // namespace kivrana
