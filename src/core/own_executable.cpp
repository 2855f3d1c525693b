/*
 * Resolves the /proc/self/exe link without throwing; a failure comes back with the system's
 * message.
 */
#include "core/own_executable.hpp"

namespace kivrana {

Result<std::filesystem::path> read_own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Error{"the program's own file is unknown: " + error.message()};
  return path;
}

}  // namespace kivrana
