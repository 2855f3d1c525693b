/*
 * Checks which of the page's font families get an alias on a given machine, and the configuration
 * text built from such aliases. The first test replaces the machine with two callbacks over a
 * table, one telling what is installed and one what a request matches, so the fonts really present
 * play no part. The second reads the style sheet from the source tree and holds the built-in
 * family list against it, so neither can change alone. The third looks for escaped names and the
 * order of elements in the generated text.
 */
#include "core/font_aliases.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kivrana {
namespace {

const std::vector<PageFontFamily> kFamilies = {
    {"Noto Sans JP", "system-ui"},
    {"Hiragino Kaku Gothic ProN", "sans-serif:lang=ja"},
    {"JetBrains Mono", "monospace"},
};

// Flattens the aliases to standard pairs, which gtest can compare and print. Their order is kept,
// so the expected lists must follow the order of kFamilies.
std::vector<std::pair<std::string, std::string>> pairs(const std::vector<FontAlias>& aliases) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : aliases) out.emplace_back(a.family, a.target);
  return out;
}

TEST(FontAliases, OnlyMissingFamiliesAreNamedAsWhatTheirFallbackMatches) {
  const std::map<std::string, std::string> machine = {
      {"system-ui", "DejaVu Sans"}, {"sans-serif:lang=ja", "Noto Sans CJK JP"}, {"monospace", "DejaVu Sans Mono"}};
  struct Case {
    const char* name;
    std::set<std::string> installed;
    std::map<std::string, std::string> matches;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"none installed",
       {},
       machine,
       {{"Noto Sans JP", "DejaVu Sans"},
        {"Hiragino Kaku Gothic ProN", "Noto Sans CJK JP"},
        {"JetBrains Mono", "DejaVu Sans Mono"}}},
      {"installed families keep their own fonts",
       {"Noto Sans JP", "JetBrains Mono"},
       machine,
       {{"Hiragino Kaku Gothic ProN", "Noto Sans CJK JP"}}},
      {"all installed", {"Noto Sans JP", "Hiragino Kaku Gothic ProN", "JetBrains Mono"}, machine, {}},
      {"a fallback that matches nothing", {}, {{"monospace", "DejaVu Sans Mono"}}, {{"JetBrains Mono", "DejaVu Sans Mono"}}},
  };
  for (const auto& c : cases) {
    const auto installed = [&](std::string_view family) { return c.installed.contains(std::string(family)); };
    // An empty string stands for a request that matches nothing. In the last case system-ui and
    // sans-serif:lang=ja both resolve to it, and the two families that use them get no alias.
    const auto resolve = [&](std::string_view request) {
      const auto it = c.matches.find(std::string(request));
      return it == c.matches.end() ? std::string() : it->second;
    };
    EXPECT_EQ(pairs(missing_family_aliases(kFamilies, installed, resolve)), c.expected) << c.name;
  }
}

// Each family stands in the style sheet's font lists right before the entry
// whose match it is given: the interface font, the list's last resort for
// Japanese text, the monospace font.
TEST(FontAliases, EachFamilyIsFollowedInTheStyleSheetByItsFallback) {
  // If the sheet can't be read, the text stays empty and the first search below fails the test.
  std::ifstream in(std::string(KIVRANA_SOURCE_DIR) + "/page/css/base.css");
  std::stringstream sheet;
  sheet << in.rdbuf();
  const std::string text = sheet.str();
  const std::map<std::string, std::string> followed_by = {
      {"Noto Sans JP", "system-ui,"}, {"Hiragino Kaku Gothic ProN", "sans-serif;"}, {"JetBrains Mono", "monospace;"}};
  ASSERT_EQ(page_font_families().size(), followed_by.size());
  for (const auto& entry : page_font_families()) {
    // The closing comma and space are part of the search, so the match ends exactly where the next
    // list entry begins.
    const auto quoted = "\"" + entry.family + "\", ";
    const auto at = text.find(quoted);
    ASSERT_NE(at, std::string::npos) << entry.family;
    ASSERT_TRUE(followed_by.contains(entry.family)) << entry.family;
    EXPECT_EQ(text.substr(at + quoted.size(), followed_by.at(entry.family).size()), followed_by.at(entry.family));
    // The last character of the expected text is CSS punctuation and is cut off first:
    // "sans-serif;" becomes "sans-serif", which "sans-serif:lang=ja" starts with. A prefix is
    // enough because the fallback may carry a language the sheet doesn't name.
    EXPECT_TRUE(entry.fallback.starts_with(followed_by.at(entry.family).substr(0, followed_by.at(entry.family).size() - 1)))
        << entry.family << " falls back to " << entry.fallback;
  }
}

TEST(FontAliases, ConfigurationIncludesTheSystemsFirstAndEscapesNames) {
  const std::string config = font_alias_config("/etc/fonts/a&b.conf", {{"Odd <Family>", "Tom's \"Sans\""}});
  const auto include = config.find("<include ignore_missing=\"yes\">/etc/fonts/a&amp;b.conf</include>");
  const auto rule = config.find("<string>Odd &lt;Family&gt;</string>");
  ASSERT_NE(include, std::string::npos) << config;
  // npos is the largest size, so without this check a missing rule would pass the order comparison
  // below.
  ASSERT_NE(rule, std::string::npos) << config;
  EXPECT_LT(include, rule);
  EXPECT_NE(config.find("binding=\"strong\"><string>Tom&apos;s &quot;Sans&quot;</string>"), std::string::npos) << config;
  EXPECT_EQ(config.find("Odd <"), std::string::npos);
}

}  // namespace
}  // namespace kivrana
