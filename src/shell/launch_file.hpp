#pragma once
// Managed state: the launch photo's path exactly as given on the command line.
#include <mutex>
#include <optional>
#include <string>

namespace kivrana {

class LaunchFile {
 public:
  explicit LaunchFile(std::optional<std::string> path) : path_(std::move(path)) {}

  std::optional<std::string> get() const {
    std::lock_guard guard(lock_);
    return path_;
  }

 private:
  mutable std::mutex lock_;
  std::optional<std::string> path_;
};

}  // namespace kivrana
