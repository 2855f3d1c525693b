#pragma once
// The running program's own file, read once at start-up: after an update has
// replaced it, /proc/self/exe names the old, deleted file instead.
#include <filesystem>

#include "core/result.hpp"

namespace kivrana {

Result<std::filesystem::path> read_own_executable();

}  // namespace kivrana
