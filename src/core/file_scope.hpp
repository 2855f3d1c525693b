#pragma once
// The folders the user opened in this run, each held open as a descriptor
// from the moment it was opened: every file operation reaches its file below
// one of them (core/file_access.hpp), never through a symbolic link.
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace kivrana {

// An opened folder: its descriptor and the absolute names it is known by (as
// it was opened, then with its links resolved when that differs).
struct ScopeRoot {
  UniqueFd fd;
  std::vector<std::string> names;
};

// A path inside an opened folder.
struct ScopedPath {
  std::shared_ptr<const ScopeRoot> root;
  std::string relative;  // below the root, parts joined by "/"; empty for the root itself
  std::string shown;     // the path as the caller gave it, for messages

  int root_fd() const { return root->fd.get(); }
  bool is_root() const { return relative.empty(); }
  // The entry's own name, and the part leading to the folder that holds it.
  std::string_view name() const;
  std::string_view parent() const;
  // The path of an entry of this folder.
  ScopedPath child(std::string_view entry_name) const;
};

class FileScope {
 public:
  // Adds a folder the host's folder dialog returned, or the launch photo's
  // folder, and opens it. It must exist. Temporary files that an interrupted
  // write left there are removed.
  Status allow_root(const std::filesystem::path& folder);

  // The opened folder a path lies in and the part below it, when the path is
  // absolute, holds no NUL byte and, with "." and ".." taken by their names,
  // lies inside an opened folder. Nothing is looked up on disk: links are
  // refused when the path is used. Errors name the operation and the path.
  Result<ScopedPath> locate(std::string_view path, std::string_view operation) const;

  // Where a link entry points, when that lies inside an opened folder.
  Result<ScopedPath> link_target(const ScopedPath& link, std::string_view operation) const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<std::shared_ptr<const ScopeRoot>> roots_;
};

// A file the user chose in the host's save dialog: its folder is opened on its
// own, for that one file, and is not added to any scope.
Result<ScopedPath> chosen_file(const std::filesystem::path& file);

// The one answer for any path outside the opened folders, whatever the reason.
Error outside_error(std::string_view operation, std::string_view path);

}  // namespace kivrana
