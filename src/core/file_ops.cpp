/*
 * Lists, reads, writes, copies and removes entries below an opened folder, reporting failures as
 * errors that name the path. Reads get their descriptor from open_to_read, while changes to files
 * start from open_place and act on the entry's name in that folder. Writing and copying share one
 * sequence: check the existing entry, fill a TempFile, then commit it under the final name. An
 * early return before the commit therefore leaves the destination as it was.
 */
#include "core/file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/beneath.hpp"
#include "core/file_access.hpp"
#include "core/utf8.hpp"

namespace kivrana {
namespace {

// Returns 0 or an errno. One write may take only part of the data, so the loop advances by what
// was accepted and repeats a call that a signal interrupted.
int write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

Error link_refused(std::string_view action, const ScopedPath& path) {
  return Error{"cannot " + std::string(action) + " " + path.shown + ": it is a symbolic link"};
}

// The status of an existing entry to be replaced: a regular file, else refused.
Status check_replaceable(std::string_view action, const ScopedPath& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return link_refused(action, path);
  if (S_ISDIR(st.st_mode)) return file_error(action, path, EISDIR);
  // ENXIO is chosen for its message in file_error, "not a regular file or folder".
  if (!S_ISREG(st.st_mode)) return file_error(action, path, ENXIO);
  return ok_status();
}

int64_t mtime_ms(const struct stat& st) {
  // 5 s and 250000000 ns give 5000 + 250 = 5250.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string decode_utf8_text(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Char c = decode_utf8_at(bytes, i);
    // One mark for the longest broken start of a sequence.
    if (c.valid) out.append(bytes.substr(i, c.length));
    else out += REPLACEMENT;
    // The loop needs a length of at least 1 for broken input too, or i would stand still.
    i += c.length;
  }
  return out;
}

Result<std::vector<DirEntry>> read_dir(const FileScope& scope, const ScopedPath& folder) {
  auto fd = open_folder(folder, "list");
  if (!fd) return fd.failure();
  DIR* dir = ::fdopendir(fd->get());
  if (dir == nullptr) return file_error("list", folder, errno);
  // After a successful fdopendir the stream owns the descriptor and closedir closes it. Releasing
  // it only now lets the UniqueFd still close it when fdopendir fails.
  fd->release();
  std::vector<DirEntry> entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{std::string(name)};
    struct stat st {};
    bool known = ::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (known && S_ISLNK(st.st_mode)) {
      const auto target = status_to_read(scope, folder.child(name), "list");
      // A link to a folder, to a special file or out of the scope stays listed, but with both
      // flags false and size 0.
      known = target && S_ISREG(target->st_mode);
      if (known) st = *target;
    }
    if (known) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_file = S_ISREG(st.st_mode);
      entry.size = entry.is_file ? static_cast<uint64_t>(st.st_size) : 0;
      entry.mtime_ms = mtime_ms(st);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

Result<std::vector<unsigned char>> read_file(const FileScope& scope, const ScopedPath& file, uint64_t offset,
                                             std::optional<uint64_t> length, uint64_t limit) {
  auto opened = open_to_read(scope, file, "read");
  if (!opened) return opened.failure();
  const auto size = static_cast<uint64_t>(opened->status.st_size);
  // An offset past the end is pulled back to the size, which gives an empty result and keeps size
  // - start from wrapping around. With size 100, offset 90 and length 50, start is 90 and count is
  // 10.
  const uint64_t start = offset < size ? offset : size;
  const uint64_t count = length ? std::min(*length, size - start) : size - start;
  // The limit applies to the bytes asked for, not to the file's size, and is checked before any
  // memory is taken.
  if (count > limit)
    return Error{"too large to read at once: " + file.shown + " (" + std::to_string(count) + " bytes, at most " +
                 std::to_string(limit) + ")",
                 ErrorCode::too_large};
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(count);
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to read " + file.shown};
  }
  uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(opened->fd.get(), bytes.data() + done, count - done, static_cast<off_t>(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("read", file, errno);
    }
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<uint64_t>(n);
  }
  // Drops the zero-filled tail left when the file ended early.
  bytes.resize(done);
  return bytes;
}

Result<std::string> read_text_file(const FileScope& scope, const ScopedPath& file, uint64_t limit) {
  // Without a length the count is the whole file, so a file over the limit is refused rather than
  // cut off.
  auto bytes = read_file(scope, file, 0, std::nullopt, limit);
  if (!bytes) return bytes.failure();
  return decode_utf8_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Status write_text_file(const ScopedPath& file, std::string_view bytes) {
  auto place = open_place(file, "write");
  if (!place) return place.failure();
  // Used for a new file only; a replaced file passes its own permission bits on to its successor.
  mode_t mode = 0644;
  struct stat st {};
  if (int err = entry_status(*place, st); err == 0) {
    if (Status replaceable = check_replaceable("write", file, st); !replaceable) return replaceable;
    mode = st.st_mode & 07777;
  } else if (err != ENOENT) {
    return file_error("write", file, err);
  }
  // Declared after place, so it is destroyed while the folder's descriptor is still open.
  TempFile temp(place->folder.get());
  if (temp.error()) return file_error("write", file, temp.error());
  if (int err = write_all(temp.fd(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    return file_error("write", file, err);
  if (int err = temp.commit(place->name, mode, Overwrite::yes)) return file_error("write", file, err);
  return ok_status();
}

Result<bool> path_exists(const ScopedPath& path) {
  if (path.is_root()) return true;
  // O_PATH needs no read permission on the folder, so an entry can be looked up in a folder that
  // may be searched but not listed.
  const Opened folder = open_beneath(path.root_fd(), path.parent(), O_PATH | O_DIRECTORY);
  if (!folder.fd.valid()) {
    // A missing parent, or a file in a parent's position, means that the entry cannot exist; other
    // errors leave the question open and are reported.
    if (folder.error == ENOENT || folder.error == ENOTDIR) return false;
    return file_error("look up", path, folder.error);
  }
  struct stat st {};
  if (::fstatat(folder.fd.get(), std::string(path.name()).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return file_error("look up", path, errno);
}

Status make_dirs(const ScopedPath& folder) {
  UniqueFd current;
  // The walk starts at the root's descriptor, which current never owns. For "a/b" it makes and
  // opens a below the root, then b below a; an empty path does nothing and succeeds.
  int at = folder.root_fd();
  std::string_view rest = folder.relative;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // EEXIST is also what a file of that name gives; the O_DIRECTORY open that follows turns it
    // away.
    if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) return file_error("create the folder", folder, errno);
    Opened next = open_beneath(at, part, O_PATH | O_DIRECTORY);
    if (!next.fd.valid()) return file_error("create the folder", folder, next.error);
    current = std::move(next.fd);
    // at must follow current, as it would otherwise name the previous level's descriptor.
    at = current.get();
  }
  return ok_status();
}

Status copy_file(const FileScope& scope, const ScopedPath& from, const ScopedPath& to, Overwrite overwrite) {
  auto source = open_to_read(scope, from, "copy");
  if (!source) return source.failure();
  const struct stat& src = source->status;
  auto place = open_place(to, "copy onto");
  if (!place) return place.failure();
  struct stat dst {};
  if (int err = entry_status(*place, dst); err == 0) {
    // Device and inode together identify the file, so a second hard link to the source is caught
    // as well as the same path.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Error{"cannot copy a file onto itself: " + to.shown};
    if (Status replaceable = check_replaceable("copy onto", to, dst); !replaceable) return replaceable;
    // Refusing here saves copying the data for nothing. The commit is given overwrite again,
    // because the name may be taken while the copy runs.
    if (overwrite == Overwrite::no) return file_error("copy onto", to, EEXIST);
  } else if (err != ENOENT) {
    return file_error("copy onto", to, err);
  }

  TempFile temp(place->folder.get());
  if (temp.error()) return file_error("copy onto", to, temp.error());
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(source->fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("copy", from, errno);
    }
    // The copy runs to the end of the file, not to the size in src, which may be out of date by
    // then.
    if (n == 0) break;
    if (int err = write_all(temp.fd(), buffer.data(), static_cast<std::size_t>(n))) return file_error("copy onto", to, err);
  }
  // The copy takes the source's permission bits, even when it replaces a file that had others.
  if (int err = temp.commit(place->name, src.st_mode & 07777, overwrite)) return file_error("copy onto", to, err);
  return ok_status();
}

Status remove_file(const ScopedPath& file) {
  auto place = open_place(file, "remove");
  if (!place) return place.failure();
  struct stat st {};
  if (int err = entry_status(*place, st)) return file_error("remove", file, err);
  if (S_ISDIR(st.st_mode)) return file_error("remove", file, EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return file_error("remove", file, ENXIO);
  // With flags 0 unlinkat removes a link itself and refuses a folder, even one that took the name
  // after the check.
  if (::unlinkat(place->folder.get(), place->name.c_str(), 0) != 0) return file_error("remove", file, errno);
  return ok_status();
}

}  // namespace kivrana
