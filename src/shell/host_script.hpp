#pragma once
// The page-facing host scripts, src/shell/script/*.js embedded at build time:
// core.js defines __HOST__ (core.invoke, event.listen, __emit, and the
// framework's members app, dpi and window); <service>.js adds that service's member.
#include <span>
#include <string>
#include <string_view>

namespace kivrana {

struct HostScriptFile {
  std::string_view name;  // the file name without ".js"
  std::string_view text;
};

std::span<const HostScriptFile> host_script_files();

// The named script, or "" when there is none.
std::string_view host_script(std::string_view name);

// The core script answering from `carried` (a JSON object text from command
// name to answer) the commands it names, without a call to the host.
std::string host_core_script(std::string_view carried);

}  // namespace kivrana
