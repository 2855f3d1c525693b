#pragma once
// The grants that guard the host's services, and the one check every service
// call passes before it runs. The host's own page commands stand outside it.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "core/url_scope.hpp"

namespace kivrana {

// Who makes a call: the label of the window whose web view sent it and the
// origin of the page loaded in that web view ("scheme://host[:port]").
struct CallerIdentity {
  std::string window_label;
  std::string origin;
};

// One grant of an operation: to pages of this origin in windows of these labels.
struct CommandGrant {
  std::string origin;
  std::vector<std::string> windows;
};

// (service, operation), for example ("fs", "readDir").
using OperationName = std::pair<std::string, std::string>;

struct PermissionSet {
  std::map<OperationName, std::vector<CommandGrant>, std::less<>> allowed;
  UrlScope opener_urls;  // the addresses opener.openUrl may open
};

// Ok when a grant of the operation names the caller's window and origin;
// otherwise an error naming the operation as not allowed. Read-only on the
// set, so calls may be checked on any thread at once.
Status check_permission(const PermissionSet& set, const CallerIdentity& caller, std::string_view service,
                        std::string_view operation);

}  // namespace kivrana
