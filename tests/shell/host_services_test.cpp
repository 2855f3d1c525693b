/*
 * Holds the host's operations and the permission set to each other in both directions. What a
 * service implements must be granted, and what is granted without an implementation must still be
 * answered through the Bridge, with the code "unavailable". Both tests take the operations from
 * services(), so a new service is covered once host_services returns it.
 */
#include "shell/host_services.hpp"

#include <gtest/gtest.h>

#include <set>

#include "answers.hpp"
#include "config/app_page.hpp"
#include "config/permission_set.hpp"
#include "shell/bridge.hpp"

namespace kivrana {
namespace {

std::vector<HostService> services() {
  return host_services({std::make_shared<FileScope>(), std::make_shared<AppHandle>(), {}});
}

TEST(HostServices, EveryImplementedOperationIsGranted) {
  const PermissionSet granted = build_permission_set();
  for (const auto& service : services())
    for (const auto& [operation, run] : service.operations)
      EXPECT_TRUE(granted.allowed.contains(OperationName{service.name, operation})) << service.name << "." << operation;
}

TEST(HostServices, EveryGrantedOperationIsImplementedOrAnsweredNotAvailable) {
  std::set<OperationName> implemented;
  for (const auto& service : services())
    for (const auto& [operation, run] : service.operations) implemented.insert({service.name, operation});
  const PermissionSet granted = build_permission_set();
  const Bridge bridge({}, services(), granted);
  for (const auto& [name, grants] : granted.allowed) {
    // Only the names no service implements are dispatched, so no real operation runs with the
    // empty arguments "{}" sent below.
    if (implemented.contains(name)) continue;
    const std::string command = name.first + "." + name.second;
    std::optional<HostReply> reply;
    bridge.dispatch({command, "application/json", "{}", {std::string(MAIN_WINDOW_LABEL), std::string(PAGE_ORIGIN)}},
                    answer_into(reply));
    ASSERT_TRUE(wait_for(reply)) << command;
    EXPECT_EQ(reply->body, R"({"code":"unavailable","message":")" + command + R"( is not available"})");
  }
}

}  // namespace
}  // namespace kivrana
