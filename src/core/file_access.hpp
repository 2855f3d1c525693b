#pragma once
// Reaching an entry of an opened folder (core/file_scope.hpp) for use: below
// the folder's descriptor, never through a link on the way, and then only
// through descriptors. Reads may follow a link entry once, to a regular file
// that lies inside an opened folder; an entry is created, replaced and
// removed as itself, so a link is never written, renamed over or deleted
// through. Only regular files and folders are opened: FIFOs, sockets and
// devices are refused before any open could block.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "core/file_scope.hpp"
#include "core/result.hpp"
#include "core/unique_fd.hpp"

namespace kivrana {

// The message for an errno met acting on a path; links on the way (ELOOP)
// get the scope's one answer for outside.
Error file_error(std::string_view action, const ScopedPath& path, int err);

// The folder holding an entry, open for reading, and the entry's name in it:
// for creating, replacing and removing the entry itself.
struct EntryPlace {
  UniqueFd folder;
  std::string name;
};
Result<EntryPlace> open_place(const ScopedPath& path, std::string_view action);

// The status of the entry itself, the way lstat(2) gives it; ENOENT and other
// errors come back as the errno, 0 on success.
int entry_status(const EntryPlace& place, struct stat& status);

// An open folder, for listing or for working inside it.
Result<UniqueFd> open_folder(const ScopedPath& path, std::string_view action);

// A regular file open for reading, and its status.
struct OpenedFile {
  UniqueFd fd;
  struct stat status {};
};
Result<OpenedFile> open_to_read(const FileScope& scope, const ScopedPath& path, std::string_view action);

// The status the reader would see (a link entry's target inside the opened
// folders); for listings, without opening anything.
Result<struct stat> status_to_read(const FileScope& scope, const ScopedPath& path, std::string_view action);

}  // namespace kivrana
