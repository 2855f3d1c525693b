/*
 * Assembles the application's configuration from build-time macros and fixed values.
 * build_application_context parses the version first, then fills in identity, window, content
 * policy, update settings and permissions, and takes over the asset table. context_thread_body
 * runs the same build for a thread and leaves the outcome in a slot its caller owns.
 */
#include "config/app_config.hpp"

#include "config/permission_set.hpp"

namespace kivrana {

namespace {

constexpr std::string_view kVersion = KIVRANA_VERSION;
constexpr std::string_view kFeedbackHost = KIVRANA_FEEDBACK_HOST;
constexpr std::string_view kTrustedCertificate = KIVRANA_TRUSTED_CERTIFICATE;

// The page never fetches the update feed itself: the host's update service does.
// It sends the feedback report itself, to that one origin.
std::string content_security_policy() {
  const std::string feedback = "https://" + std::string(kFeedbackHost);
  // With default-src at 'none', a kind of resource without its own entry here is blocked, so a new
  // source must be added to its directive.
  return "default-src 'none'; "
         "script-src 'self' 'unsafe-inline'; "
         "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
         "font-src https://fonts.gstatic.com; "
         "img-src 'self' blob: data:; "
         "connect-src 'self' kivrana: " +
         feedback;
}

// Only a test-only build names a certificate: its feedback endpoint's, for that host alone.
std::vector<HostCertificate> trusted_certificates() {
  if (kTrustedCertificate.empty()) return {};
  // Drops the port, as HostCertificate wants the bare host: "host:8443" becomes "host". Without a
  // colon rfind returns npos and substr keeps the whole text.
  return {{.host = std::string(kFeedbackHost.substr(0, kFeedbackHost.rfind(':'))),
           .pem_file = std::string(kTrustedCertificate)}};
}

}  // namespace

UpdaterSettings builtin_updater_settings() {
  return {.feeds = {"https://" KIVRANA_UPDATE_HOST "/kivrana/latest.json"}, .public_key = KIVRANA_UPDATE_PUBKEY};
}

// The pointer leads into `windows`, so it lasts only while that vector is unchanged; null for an
// unknown label.
const WindowDefinition* AppContext::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

// A version text that doesn't parse is the one error returned here.
Result<AppContext> build_application_context(AssetTable assets) {
  const auto version = parse_semantic_version(kVersion);
  if (!version) return Error{version.error()};

  AppIdentity identity{
      .product_name = "Kivrana",
      .version_text = std::string(kVersion),
      .version = *version,
      .identifier = "com.morvell.kivrana",
      .description = "Kivrana - photo culling viewer",
      .package_name = "kivrana",
      .authors = "",
  };
  WindowDefinition main_window{
      .label = std::string(MAIN_WINDOW_LABEL),
      .page = "index.html",
      .title = "Kivrana",
      .width = 1360,
      .height = 900,
      .min_width = 900,
      .min_height = 600,
      .decorations = false,
  };
  return AppContext{
      .identity = std::move(identity),
      .windows = {std::move(main_window)},
      .security = {.content_security_policy = content_security_policy(),
                   .trusted_certificates = trusted_certificates()},
      .updater = builtin_updater_settings(),
      .assets = std::move(assets),
      .permissions = build_permission_set(),
  };
}

// The slot must outlive the thread and be read only after joining it. An empty slot means not
// built yet, which differs from a build that failed.
void context_thread_body(std::optional<Result<AppContext>>& slot, AssetTable assets) {
  slot.emplace(build_application_context(std::move(assets)));
}

}  // namespace kivrana
