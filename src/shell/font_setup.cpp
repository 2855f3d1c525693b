/*
 * Finds which of the page's font families are not installed, writes a fontconfig file that aliases
 * them to installed ones, and points child processes at it through FONTCONFIG_FILE.
 * page_font_config does the first two steps and yields a path or nothing. FontConfigForChildren
 * takes that result as it is, and does nothing when it is empty.
 */
#include "shell/font_setup.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/font_aliases.hpp"

namespace kivrana {

namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// Listing does no substitution, so a missing family gives an empty set; FcFontMatch would answer
// with the nearest font instead.
bool family_installed(std::string_view family) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern.get(), fields);
  const bool any = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  return any;
}

// The family of the installed font that a request such as "monospace" matches.
std::string matched_family(std::string_view request) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(std::string(request).c_str())));
  if (!pattern) return "";
  // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill in
  // the defaults that matching relies on.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family) return "";
  // The family text belongs to the match pattern, so it is copied before that pattern is destroyed
  // on return.
  return reinterpret_cast<const char*>(family);
}

// A file that cannot be opened reads as "", so to write_whole a missing file simply differs from
// the new text.
std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written beside and renamed over, so another instance never reads half a file.
bool write_whole(const std::filesystem::path& file, const std::string& text) {
  if (file_text(file) == text) return true;
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // The process id keeps two instances off each other's partial file: process 812 writes
  // fonts.conf.812. Being in the same folder lets the rename replace the target in one step.
  const auto partial = std::filesystem::path(file).concat("." + std::to_string(getpid()));
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) {
      std::filesystem::remove(partial, error);
      return false;
    }
  }
  std::filesystem::rename(partial, file, error);
  if (error) std::filesystem::remove(partial, error);
  return !error;
}

}  // namespace

std::optional<std::string> page_font_config(const std::string& folder) {
  const auto file = std::filesystem::path(folder) / "fonts.conf";
  if (!FcInit()) return std::nullopt;
  FcChar8* system = FcConfigFilename(nullptr);
  if (!system) return std::nullopt;
  const std::string system_config = reinterpret_cast<const char*>(system);
  FcStrFree(system);
  const auto aliases = missing_family_aliases(page_font_families(), family_installed, matched_family);
  if (aliases.empty() || !write_whole(file, font_alias_config(system_config, aliases))) return std::nullopt;
  return file.string();
}

FontConfigForChildren::FontConfigForChildren(const std::optional<std::string>& file) {
  if (!file) return;
  // The old value is copied because the pointer from g_getenv may not survive the g_setenv below.
  if (const char* given = g_getenv("FONTCONFIG_FILE")) before_ = given;
  set_ = g_setenv("FONTCONFIG_FILE", file->c_str(), TRUE);
}

// A variable that was unset before is removed again, not left as an empty text.
FontConfigForChildren::~FontConfigForChildren() {
  if (!set_) return;
  if (before_) g_setenv("FONTCONFIG_FILE", before_->c_str(), TRUE);
  else g_unsetenv("FONTCONFIG_FILE");
}

}  // namespace kivrana
