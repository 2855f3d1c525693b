#pragma once
// The web processes' font configuration: the system's, with the page's
// missing font families named as the installed ones they fall back to.
#include <optional>
#include <string>

namespace kivrana {

// Writes the configuration into the folder (when it differs from what is
// there) and gives its path; nothing when every family is installed or the
// file cannot be written.
std::optional<std::string> page_font_config(const std::string& folder);

// Points the processes started while it lives at a font configuration; the
// environment is as before once it ends, so programs the app opens later
// keep the user's fonts.
class FontConfigForChildren {
 public:
  explicit FontConfigForChildren(const std::optional<std::string>& file);
  ~FontConfigForChildren();
  FontConfigForChildren(const FontConfigForChildren&) = delete;
  FontConfigForChildren& operator=(const FontConfigForChildren&) = delete;

 private:
  bool set_ = false;
  std::optional<std::string> before_;
};

}  // namespace kivrana
