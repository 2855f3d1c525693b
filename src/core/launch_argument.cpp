#include "core/launch_argument.hpp"

#include <algorithm>

namespace kivrana {

namespace {

// ASCII is enough: no other character lower-cases to an ASCII letter that ends
// one of the extensions.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_photo_extension(std::string_view arg) {
  std::string lowered(arg);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
  return std::any_of(LAUNCH_EXTENSIONS.begin(), LAUNCH_EXTENSIONS.end(),
                     [&](std::string_view ext) { return lowered.ends_with(ext); });
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> find_launch_file(std::span<const std::string_view> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!is_valid_utf8(args[i])) continue;
    if (ends_with_photo_extension(args[i])) return std::string(args[i]);
  }
  return std::nullopt;
}

std::string absolute_launch_path(std::string path, std::string_view working_dir) {
  if (path.empty() || path.front() == '/' || working_dir.empty()) return path;
  std::string joined(working_dir);
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

}  // namespace kivrana
