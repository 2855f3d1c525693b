#pragma once
// The folders the user opened in this run: the file-system service touches
// nothing outside them.
#include <filesystem>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace kivrana {

class FileScope {
 public:
  // Adds a folder the host's folder dialog returned, or the launch photo's
  // folder. It must exist; it is kept with its symbolic links resolved.
  Status allow_root(const std::filesystem::path& folder);

  // The path to act on, resolved (symbolic links and "..") as far as it
  // exists, when it is absolute, holds no NUL byte and lies inside an opened
  // folder. Errors name the operation and the path.
  Result<std::filesystem::path> check(std::string_view path, std::string_view operation) const;

 private:
  bool inside_a_root(const std::filesystem::path& resolved) const;

  mutable std::shared_mutex mutex_;
  std::vector<std::filesystem::path> roots_;
};

}  // namespace kivrana
