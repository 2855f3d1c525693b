/*
 * Matches a renderer's name, in lower case, against fragments that mark CPU rendering.
 */
#include "core/gl_renderer.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace kivrana {

bool is_software_renderer(std::string_view renderer) {
  std::string name(renderer);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // A name of blanks alone counts as empty, hence as software.
  if (name.find_first_not_of(" \t") == std::string::npos) return true;
  for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kivrana
