/*
 * Turns a scoped path into an open folder plus a name, and from there into a status or an open
 * file. Reads go through reach_for_reading, which looks at the entry before anything opens it and
 * resolves a link at most once. Errno values from the system calls end in file_error, so callers
 * get the same wording whichever step failed.
 */
#include "core/file_access.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/beneath.hpp"

namespace kivrana {
namespace {

struct Reached {
  EntryPlace place;
  struct stat status {};
};

// The entry a read reaches: the entry itself, or the target of a link entry
// when that lies inside an opened folder. A link to a link is not followed.
Result<Reached> reach_for_reading(const FileScope& scope, const ScopedPath& path, std::string_view action,
                                  bool may_follow) {
  // Opening the parent first means that the status call and the later open work from the same
  // folder descriptor, even if the folder is renamed in between.
  auto place = open_place(path, action);
  if (!place) return place.failure();
  Reached reached{std::move(*place)};
  if (int err = entry_status(reached.place, reached.status)) return file_error(action, path, err);
  if (!S_ISLNK(reached.status.st_mode)) return reached;
  if (!may_follow) return outside_error("", path.shown);
  const auto target = scope.link_target(path, "");
  if (!target) return target.failure();
  // Passing false ends the recursion after one step: a target that is itself a link gets the
  // answer for outside.
  return reach_for_reading(scope, *target, action, false);
}

Error not_regular(std::string_view action, const ScopedPath& path) {
  return Error{"cannot " + std::string(action) + " " + path.shown + ": not a regular file or folder"};
}

}  // namespace

Error file_error(std::string_view action, const ScopedPath& path, int err) {
  const std::string& where = path.shown;
  switch (err) {
    case ELOOP:
    case EXDEV: return outside_error("", where);
    case ENOENT: return Error{"no such file: " + where, ErrorCode::not_found};
    case EACCES:
    case EPERM: return Error{"permission denied: " + where, ErrorCode::refused};
    case EISDIR: return Error{"is a folder: " + where};
    case ENOTDIR: return Error{"not a folder: " + where};
    case ENOSPC: return Error{"disk full: " + where};
    case EEXIST: return Error{"already exists: " + where};
    // Callers also pass ENXIO on purpose to get this message for an entry that is neither a
    // regular file nor a folder.
    case ENXIO: return not_regular(action, path);
    default: return Error{"cannot " + std::string(action) + " " + where + ": " + std::strerror(err)};
  }
}

Result<EntryPlace> open_place(const ScopedPath& path, std::string_view action) {
  // The root has no parent within the scope and no entry name, so it is answered as a folder.
  if (path.is_root()) return file_error(action, path, EISDIR);
  Opened folder = open_beneath(path.root_fd(), path.parent(), O_RDONLY | O_DIRECTORY);
  if (!folder.fd.valid()) return file_error(action, path, folder.error);
  return EntryPlace{std::move(folder.fd), std::string(path.name())};
}

int entry_status(const EntryPlace& place, struct stat& status) {
  return ::fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

Result<UniqueFd> open_folder(const ScopedPath& path, std::string_view action) {
  Opened folder = open_beneath(path.root_fd(), path.relative, O_RDONLY | O_DIRECTORY);
  if (!folder.fd.valid()) return file_error(action, path, folder.error);
  return std::move(folder.fd);
}

Result<OpenedFile> open_to_read(const FileScope& scope, const ScopedPath& path, std::string_view action) {
  if (path.is_root()) return file_error(action, path, EISDIR);
  auto reached = reach_for_reading(scope, path, action, true);
  if (!reached) return reached.failure();
  if (S_ISDIR(reached->status.st_mode)) return file_error(action, path, EISDIR);
  // Testing the type before the open keeps devices and FIFOs from being opened at all.
  if (!S_ISREG(reached->status.st_mode)) return not_regular(action, path);
  // O_NONBLOCK: should a FIFO have taken the file's place meanwhile, the open does not wait for a writer.
  OpenedFile file;
  // O_NOFOLLOW makes the open fail with ELOOP if a link has taken the name since the check, and
  // file_error reports that as outside.
  file.fd = UniqueFd(::openat(reached->place.folder.get(), reached->place.name.c_str(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!file.fd.valid()) return file_error(action, path, errno);
  if (::fstat(file.fd.get(), &file.status) != 0) return file_error(action, path, errno);
  // The entry may have been swapped between the first status and the open, so the type is tested
  // again on the descriptor, which can no longer change its file.
  if (!S_ISREG(file.status.st_mode)) return not_regular(action, path);
  return file;
}

Result<struct stat> status_to_read(const FileScope& scope, const ScopedPath& path, std::string_view action) {
  auto reached = reach_for_reading(scope, path, action, true);
  if (!reached) return reached.failure();
  return reached->status;
}

}  // namespace kivrana
