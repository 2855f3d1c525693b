/*
 * Finds an embedded script by its exact name with a linear search.
 */
#include "shell/host_script.hpp"

namespace kivrana {

std::string_view host_script(std::string_view name) {
  for (const HostScriptFile& file : host_script_files())
    if (file.name == name) return file.text;
  return {};
}

}  // namespace kivrana
