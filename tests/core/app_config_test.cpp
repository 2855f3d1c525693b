/*
 * Pins the values of the built-in configuration: identity, main window, page, permissions, update
 * feed and content policy. Each test builds its own context through built(), with the embedded
 * page as the only asset, and looks at one part of it. A deliberate change to one of these
 * settings has to be made here as well.
 */
#include "config/app_config.hpp"

#include "config/permission_set.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

AppContext built() {
  auto context = build_application_context(AssetTable({embedded_page()}));
  EXPECT_TRUE(context.ok()) << context.error();
  return std::move(*context);
}

TEST(AppConfig, Identity) {
  const AppIdentity id = built().identity;
  EXPECT_EQ(id.product_name, "Kivrana");
  EXPECT_EQ(id.version_text, "1.19.0");
  // The parsed version has to agree with the text form above, with nothing in its last two fields.
  EXPECT_EQ(id.version, (SemanticVersion{1, 19, 0, {}, {}}));
  EXPECT_EQ(id.identifier, "com.morvell.kivrana");
  EXPECT_EQ(id.description, "Kivrana - photo culling viewer");
  EXPECT_EQ(id.package_name, "kivrana");
  EXPECT_EQ(id.authors, "");
}

TEST(AppConfig, OneFramelessMainWindow) {
  const AppContext context = built();
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowDefinition* main = context.window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "Kivrana");
  EXPECT_EQ(main->width, 1360);
  EXPECT_EQ(main->height, 900);
  EXPECT_EQ(main->min_width, 900);
  EXPECT_EQ(main->min_height, 600);
  EXPECT_FALSE(main->decorations);
  EXPECT_TRUE(main->resizable);
  EXPECT_TRUE(main->visible);
  EXPECT_FALSE(main->zoom_hotkeys);
  // Labels are compared with their case, so "Main" finds no window.
  EXPECT_EQ(context.window("Main"), nullptr);
}

TEST(AppConfig, PageIsServedFromTheAssetTable) {
  const AppContext context = built();
  // The window names its page without a leading slash while the table's paths have one, so the
  // lookup is for "/index.html".
  EXPECT_NE(context.assets.find("/" + context.windows[0].page), nullptr);
}

TEST(AppConfig, CarriesThePermissionSetForTheOriginThePageIsServedFrom) {
  const AppContext context = built();
  const CallerIdentity main_page{std::string(MAIN_WINDOW_LABEL), std::string(PAGE_ORIGIN)};
  // One allowed and one refused call together: a set that allows everything fails the second line,
  // one that allows nothing fails this one.
  EXPECT_TRUE(check_permission(context.permissions, main_page, "fs", "readDir").ok());
  EXPECT_FALSE(check_permission(context.permissions, main_page, "dialog", "save").ok());
}

TEST(AppConfig, OneHttpsFeedOnTheUpdateServer) {
  const UpdaterSettings updater = built().updater;
  ASSERT_EQ(updater.feeds.size(), 1u);
  const std::string& feed = updater.feeds[0];
  EXPECT_TRUE(feed.starts_with("https://")) << feed;
  EXPECT_TRUE(feed.ends_with("/kivrana/latest.json")) << feed;
  EXPECT_EQ(feed.find('{'), std::string::npos) << "no placeholders: " << feed;
}

TEST(AppConfig, PolicyAllowsWhatThePageNeedsAndNothingElse) {
  // The directives are looked for as substrings, which shows only that they are present. The
  // searches after the loop rule out a wildcard and eval anywhere in the policy.
  const std::string csp = built().security.content_security_policy;
  for (const char* directive :
       {"default-src 'none'", "script-src 'self' 'unsafe-inline'",
        "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com", "font-src https://fonts.gstatic.com",
        "img-src 'self' blob: data:", "connect-src 'self' kivrana: https://"})
    EXPECT_NE(csp.find(directive), std::string::npos) << directive;
  EXPECT_EQ(csp.find('*'), std::string::npos) << csp;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;

  // The host fetches the update feed; the page may not reach its server.
  const std::string feed = built().updater.feeds[0];
  // The search starts at index 8, behind the two slashes of the scheme, so the cut falls at the
  // first slash of the path and leaves scheme and host.
  const std::string update_origin = feed.substr(0, feed.find('/', std::string("https://").size()));
  EXPECT_EQ(csp.find(update_origin), std::string::npos) << csp;
}

TEST(AppConfig, TheProductTrustsOnlyTheSystemsCertificates) {
  EXPECT_TRUE(built().security.trusted_certificates.empty());
}

}  // namespace
}  // namespace kivrana
