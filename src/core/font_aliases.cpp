/*
 * Turns the page's table of font families into a fontconfig document in two steps.
 * missing_family_aliases asks the caller's two callbacks about the machine and picks the families
 * to replace; font_alias_config then writes those picks as XML. Nothing here calls fontconfig or
 * touches the disk itself.
 */
#include "core/font_aliases.hpp"

namespace kivrana {

namespace {

// One pass over the input, so the ampersand that an escape brings in is not escaped again.
std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

const std::vector<PageFontFamily>& page_font_families() {
  // The next entry of each list that the engine finds: the system interface
  // font for Latin text, the system's Japanese font for the glyphs that font
  // lacks, and the generic monospace font.
  static const std::vector<PageFontFamily> families = {
      {"Noto Sans JP", "system-ui"},
      {"Hiragino Kaku Gothic ProN", "sans-serif:lang=ja"},
      {"JetBrains Mono", "monospace"},
  };
  return families;
}

std::vector<FontAlias> missing_family_aliases(const std::vector<PageFontFamily>& families,
                                              const std::function<bool(std::string_view)>& installed,
                                              const std::function<std::string(std::string_view)>& resolve) {
  std::vector<FontAlias> aliases;
  for (const auto& entry : families) {
    if (installed(entry.family)) continue;
    // Asked only for families that are missing. An empty answer adds no alias, since one would
    // replace the family with an empty name.
    std::string target = resolve(entry.fallback);
    if (!target.empty()) aliases.push_back({entry.family, std::move(target)});
  }
  return aliases;
}

std::string font_alias_config(std::string_view system_config, const std::vector<FontAlias>& aliases) {
  std::string out =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  // Comes before the aliases because fontconfig applies rules in document order; ignore_missing
  // keeps the aliases usable when the system's file is absent.
  out += "  <include ignore_missing=\"yes\">" + xml_text(system_config) + "</include>\n";
  for (const auto& alias : aliases) {
    out += "  <match target=\"pattern\">\n    <test name=\"family\"><string>" + xml_text(alias.family) +
           "</string></test>\n    <edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" +
           xml_text(alias.target) + "</string></edit>\n  </match>\n";
  }
  out += "</fontconfig>\n";
  return out;
}

}  // namespace kivrana
