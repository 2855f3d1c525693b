/*
 * Turns absolute paths into an open folder descriptor plus a relative part, so that file calls can
 * start from the held folder instead of its name. allow_root fills the list of opened folders,
 * locate matches a path against that list by text alone, and link_target reads one link on disk
 * and sends its destination back through locate. The list is guarded by a shared mutex, taken
 * exclusively to change it and shared to search it. Roots are held by shared pointers, so a
 * ScopedPath keeps its descriptor open even after the list has dropped that root.
 */
#include "core/file_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/beneath.hpp"
#include "core/temp_file.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;

// The absolute path with "." parts dropped, ".." taking away the part before
// it and repeated slashes joined; "/" stays "/".
std::string lexically_normal(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // "/a//b/../c" gives a and b, drops b at "..", adds c and ends as "/a/c".
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      // A ".." at the top is dropped, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto part : parts) (out += '/') += part;
  return out.empty() ? "/" : out;
}

// The part of `path` below `root`, or nothing when it does not lie there.
std::optional<std::string> below(const std::string& root, const std::string& path) {
  // "/" already ends in the slash that the last test looks for after the root's name, so it needs
  // its own case.
  if (root == "/") return path.substr(1);
  if (path == root) return std::string();
  // The slash test keeps "/photos2/a" from counting as inside "/photos".
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
    return path.substr(root.size() + 1);
  return std::nullopt;
}

}  // namespace

// Both name and parent return views into `relative`, valid while this ScopedPath lives unchanged.
// "a/b.jpg" splits into parent "a" and name "b.jpg"; an entry directly in the root has an empty
// parent.
std::string_view ScopedPath::name() const {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string_view(relative) : std::string_view(relative).substr(slash + 1);
}

std::string_view ScopedPath::parent() const {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(relative).substr(0, slash);
}

ScopedPath ScopedPath::child(std::string_view entry_name) const {
  std::string below = relative.empty() ? std::string(entry_name) : relative + "/" + std::string(entry_name);
  // `shown` is the caller's own spelling and may end in a slash, which must not be doubled.
  std::string path = shown.ends_with('/') ? shown + std::string(entry_name) : shown + "/" + std::string(entry_name);
  return {root, std::move(below), std::move(path)};
}

Error outside_error(std::string_view operation, std::string_view path) {
  const std::string op = operation.empty() ? std::string() : std::string(operation) + ": ";
  return Error{op + "not allowed: " + std::string(path) + " is outside the opened folders", ErrorCode::refused};
}

// Opens just the parent folder; the file itself need not exist yet.
Result<ScopedPath> chosen_file(const fs::path& file) {
  const std::string name = file.filename().string();
  if (!file.is_absolute() || name.empty() || name == "." || name == "..") return Error{"not a file path: " + file.string()};
  UniqueFd fd(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Error{"cannot open " + file.parent_path().string() + ": " + std::strerror(errno)};
  auto root = std::make_shared<ScopeRoot>();
  root->fd = std::move(fd);
  root->names.push_back(file.parent_path().string());
  return ScopedPath{std::move(root), name, file.string()};
}

Status FileScope::allow_root(const fs::path& folder) {
  if (!folder.is_absolute()) return Error{"not a folder path: " + folder.string()};
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr)
    return Error{"cannot open " + folder.string() + ": " + std::strerror(errno)};
  UniqueFd fd(::open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOTDIR) return Error{"not a folder: " + folder.string()};
    return Error{"cannot open " + folder.string() + ": " + std::strerror(errno)};
  }
  // Done before the lock is taken, so this disk work does not hold up running locate calls.
  sweep_stale_temp_files(fd.get());
  auto root = std::make_shared<ScopeRoot>();
  root->fd = std::move(fd);
  root->names.push_back(lexically_normal(folder.native()));
  // The resolved name is last in either case, which link_target relies on when it reads
  // names.back().
  if (root->names.front() != real) root->names.emplace_back(real);
  // Opened again, a folder is reached through the new descriptor: the path may hold another folder now
  // (a card put in again). Calls already running finish on the old one.
  std::unique_lock lock(mutex_);
  std::erase_if(roots_, [&](const auto& known) { return known->names == root->names; });
  roots_.push_back(std::move(root));
  return ok_status();
}

Result<ScopedPath> FileScope::locate(std::string_view path, std::string_view operation) const {
  const std::string op(operation);
  const std::string given(path);
  // A C call would stop reading at the NUL and so use a shorter path than the one checked here.
  if (path.find('\0') != std::string_view::npos) return Error{op + ": not allowed: the path holds a NUL byte"};
  if (!path.starts_with('/')) return Error{op + ": not allowed: " + given + " is not an absolute path"};
  const std::string normal = lexically_normal(path);
  std::shared_lock lock(mutex_);
  // The closest opened folder wins when one lies inside another.
  const std::shared_ptr<const ScopeRoot>* best = nullptr;
  std::string relative;
  for (const auto& root : roots_) {
    for (const auto& name : root->names) {
      auto part = below(name, normal);
      // The shortest remainder belongs to the deepest root: with "/a" and "/a/b" opened,
      // "/a/b/c.jpg" gives "c.jpg" rather than "b/c.jpg".
      if (part && (!best || part->size() < relative.size())) {
        best = &root;
        relative = std::move(*part);
      }
    }
  }
  if (!best) return outside_error(op, given);
  // The shared pointer is copied while the lock is still held, so the root outlives a later
  // allow_root that replaces it.
  return ScopedPath{*best, std::move(relative), given};
}

Result<ScopedPath> FileScope::link_target(const ScopedPath& link, std::string_view operation) const {
  const Opened folder = open_beneath(link.root_fd(), link.parent(), O_PATH | O_DIRECTORY);
  if (!folder.fd.valid()) return outside_error(operation, link.shown);
  char target[PATH_MAX];
  // readlinkat adds no closing NUL, so the text is bounded by the returned size. An entry that is
  // not a link fails here.
  const ssize_t size = ::readlinkat(folder.fd.get(), std::string(link.name()).c_str(), target, sizeof target - 1);
  if (size <= 0) return outside_error(operation, link.shown);
  const std::string_view points_to(target, static_cast<std::size_t>(size));
  std::string absolute(points_to);
  // A relative target starts at the link's folder: link "sub/l" in "/data" with target "../x.jpg"
  // makes "/data/sub/../x.jpg", which locate reduces to "x.jpg".
  if (!points_to.starts_with('/')) {
    absolute = link.root->names.back();  // resolved: ".." in the target climbs where the disk does
    if (!link.parent().empty()) (absolute += '/') += link.parent();
    (absolute += '/') += points_to;
  }
  auto located = locate(absolute, operation);
  if (!located) return outside_error(operation, link.shown);
  // Messages go on naming the link the caller asked for, not its target.
  located->shown = link.shown;
  return located;
}

}  // namespace kivrana
