#include "core/permission_check.hpp"

#include <gtest/gtest.h>

#include "config/app_page.hpp"
#include "config/permission_set.hpp"

namespace kivrana {
namespace {

const CallerIdentity MAIN_PAGE{"main", std::string(PAGE_ORIGIN)};

TEST(PermissionSet, GrantsEveryOperationThePageCalls) {
  const PermissionSet set = build_permission_set();
  const std::pair<const char*, const char*> calls[] = {
      {"app", "getVersion"},        {"event", "listen"},          {"window", "setDecorations"},
      {"window", "outerPosition"},  {"window", "scaleFactor"},    {"window", "setPosition"},
      {"window", "minimize"},       {"window", "toggleMaximize"}, {"window", "close"},
      {"window", "destroy"},        {"window", "onCloseRequested"}, {"dialog", "open"},
      {"dialog", "message"},        {"dialog", "saveText"},       {"fs", "readDir"},            {"fs", "readFile"},
      {"fs", "exists"},             {"fs", "readTextFile"},       {"fs", "writeTextFile"},
      {"fs", "mkdir"},              {"fs", "copyFile"},           {"fs", "remove"},             {"fs", "realPath"},
      {"opener", "openUrl"},        {"process", "relaunch"},      {"updater", "check"},
      {"updater", "downloadAndInstall"},
  };
  for (const auto& [service, operation] : calls) {
    auto status = check_permission(set, MAIN_PAGE, service, operation);
    EXPECT_TRUE(status.ok()) << service << "." << operation << ": " << status.error();
  }
}

TEST(PermissionSet, RefusesWithAnErrorNamingTheOperation) {
  const PermissionSet set = build_permission_set();
  struct Case {
    const char* why;
    CallerIdentity caller;
    const char* service;
    const char* operation;
  } cases[] = {
      // operations outside the set
      {"save box", MAIN_PAGE, "dialog", "save"},
      {"ending the process", MAIN_PAGE, "process", "exit"},
      {"revealing a file", MAIN_PAGE, "opener", "revealItemInDir"},
      {"opening a path", MAIN_PAGE, "opener", "openPath"},
      {"renaming", MAIN_PAGE, "fs", "rename"},
      {"setting the title", MAIN_PAGE, "window", "setTitle"},
      {"operation case differs", MAIN_PAGE, "fs", "readdir"},
      {"service case differs", MAIN_PAGE, "FS", "readDir"},
      {"unknown service", MAIN_PAGE, "shell", "open"},
      {"empty names", MAIN_PAGE, "", ""},
      // another window
      {"second window", {"second", std::string(PAGE_ORIGIN)}, "fs", "readDir"},
      {"label case differs", {"Main", std::string(PAGE_ORIGIN)}, "fs", "readDir"},
      {"no label", {"", std::string(PAGE_ORIGIN)}, "fs", "readDir"},
      // a page from elsewhere in the main window
      {"web page", {"main", "https://example.com"}, "fs", "readDir"},
      {"look-alike host", {"main", std::string(PAGE_ORIGIN) + ".example.com"}, "fs", "readDir"},
      {"other port", {"main", std::string(PAGE_ORIGIN) + ":8080"}, "fs", "readDir"},
      {"opaque origin", {"main", "null"}, "fs", "readDir"},
      {"no origin", {"main", ""}, "opener", "openUrl"},
  };
  for (const auto& c : cases) {
    auto status = check_permission(set, c.caller, c.service, c.operation);
    ASSERT_FALSE(status.ok()) << c.why;
    EXPECT_NE(status.error().find("not allowed: " + std::string(c.service) + "." + c.operation), std::string::npos)
        << c.why << ": " << status.error();
  }
}

TEST(PermissionSet, OpenerScopeHoldsWebAddressesOnly) {
  const PermissionSet set = build_permission_set();
  EXPECT_TRUE(check_url(set.opener_urls, "https://example.com/").ok());
  EXPECT_TRUE(check_url(set.opener_urls, "http://example.com/").ok());
  EXPECT_FALSE(check_url(set.opener_urls, "mailto:someone@example.com").ok());
  EXPECT_FALSE(check_url(set.opener_urls, "tel:+81312345678").ok());
}

}  // namespace
}  // namespace kivrana
