/*
 * Checks that the embedded page unpacks to the very bytes of the built page, that only the exact
 * path finds it, and that damaged data gives an error.
 */
#include "core/asset_table.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kivrana {
namespace {

TEST(AssetTable, EmbeddedPageDecodesToTheBrowserBuild) {
  AssetTable table({embedded_page()});
  auto page = table.load("/index.html");
  ASSERT_TRUE(page.ok()) << page.error();
  // Binary mode keeps line ends as they are, since the comparison is byte for byte.
  std::ifstream in(KIVRANA_BUILD_PAGE_HTML, std::ios::binary);
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(*page, expected.str());
}

TEST(AssetTable, LookupIsByExactPath) {
  AssetTable table({embedded_page()});
  for (const char* path : {"/index.html?x", "index.html", "/INDEX.HTML", "/index.htm", "/index.html/", ""})
    EXPECT_EQ(table.find(path), nullptr) << path;
  EXPECT_NE(table.find("/index.html"), nullptr);
}

TEST(AssetTable, DamagedDataIsAnErrorNeverAPartialPage) {
  const EmbeddedAsset page = embedded_page();
  std::vector<unsigned char> cut(page.compressed.begin(), page.compressed.end() - 8);
  // The garbage is as long as the real data, so only its content can give it away. The cases point
  // into both vectors, which must outlive the loop.
  std::vector<unsigned char> garbage(page.compressed.size(), 0x5a);
  struct Case {
    const char* name;
    EmbeddedAsset asset;
  } cases[] = {
      {"truncated", {"/index.html", {cut.data(), cut.size()}, page.size}},
      {"garbage", {"/index.html", {garbage.data(), garbage.size()}, page.size}},
      {"decodes longer than recorded", {"/index.html", page.compressed, page.size - 1}},
      {"decodes shorter than recorded", {"/index.html", page.compressed, page.size + 1}},
  };
  // A recorded size that is off by one in either direction is enough to fail the load.
  for (const auto& c : cases) EXPECT_FALSE(AssetTable({c.asset}).load("/index.html").ok()) << c.name;
}

}  // namespace
}  // namespace kivrana
