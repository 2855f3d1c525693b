#include "shell/host_script.hpp"

namespace kivrana {

std::string_view host_script(std::string_view name) {
  for (const HostScriptFile& file : host_script_files())
    if (file.name == name) return file.text;
  return {};
}

std::string host_core_script(std::string_view carried) {
  // core.js holds this empty object where the host puts the carried answers.
  constexpr std::string_view kMarker = "{/* carried answers */}";
  std::string text(host_script("core"));
  if (const std::size_t at = text.find(kMarker); at != std::string::npos) text.replace(at, kMarker.size(), carried);
  return text;
}

}  // namespace kivrana
