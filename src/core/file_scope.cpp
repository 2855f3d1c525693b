#include "core/file_scope.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace kivrana {
namespace {

namespace fs = std::filesystem;

// realpath(3) of the path, or the errno of its failure.
Result<fs::path> real_path(const fs::path& path, int& err) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    err = errno;
    return Error{std::strerror(err)};
  }
  return fs::path(buffer);
}

// Resolves the longest existing leading part of an absolute path and appends
// the rest, which must not step with "." or "..": those cannot be resolved
// before the folders they pass through exist.
Result<fs::path> resolve(const fs::path& path) {
  fs::path head = path;
  std::vector<fs::path> tail;
  for (;;) {
    int err = 0;
    auto real = real_path(head, err);
    if (real) {
      fs::path out = *real;
      for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        if (*it == "." || *it == "..") return Error{"cannot resolve a path that steps through a missing folder"};
        out /= *it;
      }
      return out;
    }
    if (err != ENOENT) return Error{real.error()};
    if (!head.has_relative_path()) return Error{real.error()};
    const fs::path name = head.filename();
    if (!name.empty()) tail.push_back(name);
    head = head.parent_path();
  }
}

bool within(const fs::path& root, const fs::path& path) {
  const std::string& r = root.native();
  const std::string& p = path.native();
  if (r == "/") return true;
  return p.compare(0, r.size(), r) == 0 && (p.size() == r.size() || p[r.size()] == '/');
}

}  // namespace

Status FileScope::allow_root(const fs::path& folder) {
  if (!folder.is_absolute()) return Error{"not a folder path: " + folder.string()};
  int err = 0;
  auto real = real_path(folder, err);
  if (!real) return Error{"cannot open " + folder.string() + ": " + real.error()};
  std::error_code ec;
  if (!fs::is_directory(*real, ec)) return Error{"not a folder: " + folder.string()};
  std::unique_lock lock(mutex_);
  for (const auto& root : roots_)
    if (root == *real) return ok_status();
  roots_.push_back(*real);
  return ok_status();
}

Result<fs::path> FileScope::check(std::string_view path, std::string_view operation) const {
  const std::string op(operation);
  if (path.find('\0') != std::string_view::npos) return Error{op + ": not allowed: the path holds a NUL byte"};
  const fs::path given(path);
  if (!given.is_absolute()) return Error{op + ": not allowed: " + given.string() + " is not an absolute path"};
  auto resolved = resolve(given);
  if (!resolved) return Error{op + ": cannot resolve " + given.string() + ": " + resolved.error()};
  if (!inside_a_root(*resolved))
    return Error{op + ": not allowed: " + given.string() + " is outside the opened folders"};
  return resolved;
}

bool FileScope::inside_a_root(const fs::path& resolved) const {
  std::shared_lock lock(mutex_);
  for (const auto& root : roots_)
    if (within(root, resolved)) return true;
  return false;
}

}  // namespace kivrana
