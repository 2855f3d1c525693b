/*
 * Checks that the page's font aliases make fontconfig pick the same file for an uninstalled family
 * as for its fallback, and that FONTCONFIG_FILE holds the given path only during the life of a
 * FontConfigForChildren. The first test loads the file from page_font_config into a configuration
 * of its own and compares its matches with those of the current configuration, passed as null. The
 * second changes the environment of the whole process, so it clears the variable at the end.
 */
#include "shell/font_setup.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/font_aliases.hpp"

namespace kivrana {
namespace {

// The font file a request matches under a configuration (null: the system's).
std::string matched_file(FcConfig* config, const std::string& request) {
  // Parsing, rather than adding the text as a family, turns a suffix such as ":weight=bold" into a
  // property of the pattern.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  // FcFontMatch gives correct results only after both substitutions, the configuration's and then
  // the defaults.
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* file = nullptr;
  std::string out;
  // The string belongs to the match, so it is copied before the match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out = reinterpret_cast<const char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return out;
}

// The first family of a request once the configuration has substituted it:
// what the web engine compares with the family of the font it is given.
std::string substituted_family(FcConfig* config, const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcChar8* first = nullptr;
  std::string out;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch) out = reinterpret_cast<const char*>(first);
  FcPatternDestroy(pattern);
  return out;
}

TEST(FontSetup, MissingPageFamiliesMatchTheFontsTheirFallbacksMatch) {
  const auto folder = std::filesystem::temp_directory_path() / ("kivrana-fonts-" + std::to_string(getpid()));
  const auto file = page_font_config(folder.string());
  // The skip returns from the test, so the file is known to be set below.
  if (!file) GTEST_SKIP() << "every family of the page is installed here";
  FcConfig* config = FcConfigCreate();
  ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file->c_str()), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config));
  int aliased = 0;
  for (const auto& entry : page_font_families()) {
    if (substituted_family(config, entry.family) == entry.family) continue;  // installed: left alone
    ++aliased;
    EXPECT_EQ(matched_file(config, entry.family), matched_file(nullptr, entry.fallback)) << entry.family;
    EXPECT_EQ(matched_file(config, entry.family + ":weight=bold"), matched_file(nullptr, entry.fallback + ":weight=bold"))
        << entry.family;
  }
  // Without this, a configuration that aliases nothing would pass: the loop would skip every entry
  // and compare no files.
  EXPECT_GT(aliased, 0);
  FcConfigDestroy(config);
  std::filesystem::remove_all(folder);
}

TEST(FontSetup, ChildrenSeeTheConfigurationOnlyWhileItLives) {
  struct Case {
    const char* name;
    const char* before;
  } cases[] = {{"unset before", nullptr}, {"the user's own before", "/home/u/fonts.conf"}};
  for (const auto& c : cases) {
    if (c.before) setenv("FONTCONFIG_FILE", c.before, 1);
    else unsetenv("FONTCONFIG_FILE");
    {
      // The inner scope ends the object's life before the checks that the earlier value, or its
      // absence, is back.
      const FontConfigForChildren fonts(std::string("/cache/kivrana/fonts.conf"));
      ASSERT_NE(getenv("FONTCONFIG_FILE"), nullptr) << c.name;
      EXPECT_STREQ(getenv("FONTCONFIG_FILE"), "/cache/kivrana/fonts.conf") << c.name;
    }
    if (c.before) EXPECT_STREQ(getenv("FONTCONFIG_FILE"), c.before) << c.name;
    else EXPECT_EQ(getenv("FONTCONFIG_FILE"), nullptr) << c.name;
    {
      // Without a file the variable must stay as it was, set or unset.
      const FontConfigForChildren none(std::nullopt);
      if (c.before) EXPECT_STREQ(getenv("FONTCONFIG_FILE"), c.before) << c.name;
      else EXPECT_EQ(getenv("FONTCONFIG_FILE"), nullptr) << c.name;
    }
  }
  unsetenv("FONTCONFIG_FILE");
}

}  // namespace
}  // namespace kivrana
