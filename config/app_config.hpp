#pragma once
// The application's built-in configuration: identity, the one window, the
// page's location and policy, and the update service's settings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_page.hpp"
#include "core/asset_table.hpp"
#include "core/permission_check.hpp"
#include "core/result.hpp"
#include "core/semantic_version.hpp"

namespace kivrana {

struct AppIdentity {
  std::string product_name;
  std::string version_text;
  SemanticVersion version;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::string authors;
};

struct WindowDefinition {
  std::string label;
  std::string page;  // path of the page in the asset table, without the leading "/"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool decorations = true;
  bool resizable = true;
  bool visible = true;
  bool zoom_hotkeys = false;
};

// A certificate the web view accepts for one host besides the system's trust.
struct HostCertificate {
  std::string host;      // host name or address, without port
  std::string pem_file;  // read when the web view is set up
};

struct SecuritySettings {
  std::string content_security_policy;  // sent with the page
  std::vector<HostCertificate> trusted_certificates;  // empty in the product; a test-only build sets one
};

struct UpdaterSettings {
  std::vector<std::string> feeds;
  std::string public_key;  // Base64 text of the minisign public-key file; empty: no update service
};

// The build's update settings (the update host and key are build options).
UpdaterSettings builtin_updater_settings();

struct AppContext {
  AppIdentity identity;
  std::vector<WindowDefinition> windows;
  SecuritySettings security;
  UpdaterSettings updater;
  AssetTable assets;
  PermissionSet permissions;  // over the host services, for the page of the window "main"

  const WindowDefinition* window(std::string_view label) const;
};

// Builds the whole configuration with the permission set; the asset table
// becomes its asset provider.
Result<AppContext> build_application_context(AssetTable assets);

// Body of the context-creation thread: builds the context into the slot.
void context_thread_body(std::optional<Result<AppContext>>& slot, AssetTable assets);

}  // namespace kivrana
