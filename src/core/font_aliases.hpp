#pragma once
// The page's style sheet names font families first that a machine may not
// have; the web engine then tries each missing family for every text run and
// looks up Japanese text glyph by glyph. A fontconfig configuration given to
// the web processes names, for each missing family, the installed family it
// falls back to today, so text resolves at once and draws the same glyphs.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kivrana {

// A family of the page's font lists and the fontconfig request whose match
// draws its text when the family is not installed.
struct PageFontFamily {
  std::string family;
  std::string fallback;
};

// The page's families: the interface font, its Japanese entry, the monospace font.
const std::vector<PageFontFamily>& page_font_families();

struct FontAlias {
  std::string family;
  std::string target;
};

// One alias for each family not installed whose fallback resolves to a
// family ("" when nothing matches); installed families are left alone.
std::vector<FontAlias> missing_family_aliases(const std::vector<PageFontFamily>& families,
                                              const std::function<bool(std::string_view)>& installed,
                                              const std::function<std::string(std::string_view)>& resolve);

// The configuration: the system's file, then each alias as a strong
// replacement of its family.
std::string font_alias_config(std::string_view system_config, const std::vector<FontAlias>& aliases);

}  // namespace kivrana
