/*
 * Opens entries below a folder descriptor while refusing symbolic links. open_beneath asks the
 * kernel to enforce this in one openat2 call; where that call doesn't exist, it remembers so for
 * the process and walks the path part by part. Both ways report a link as ELOOP, so callers
 * needn't know which one ran.
 */
#include "core/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <string>

namespace kivrana {
namespace {

// Relaxed order is enough: a thread that misses the change just gets ENOSYS once more.
std::atomic<bool> kernel_lacks_openat2{false};

// A link met on the way reads as ELOOP, whatever error the flags made of it.
int link_or(int folder, const std::string& name, int err) {
  // O_DIRECTORY with O_NOFOLLOW, for one, reports a link as ENOTDIR. The entry itself is examined,
  // not its target.
  struct stat st {};
  if (err != ELOOP && ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return ELOOP;
  return err;
}

// openat2 rejects a nonzero mode when nothing is created. O_TMPFILE includes the O_DIRECTORY bit,
// so all its bits are compared.
bool takes_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

Opened open_beneath_by_walk(int folder, std::string_view relative, int flags, mode_t mode) {
  if (relative.empty()) return Opened::from(::openat(folder, ".", flags | O_CLOEXEC, mode));
  UniqueFd current;
  int at = folder;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    // For "a/b/c" this yields "a" and "b", opened as folders, then "c", opened with the caller's
    // flags.
    const std::string name(relative.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) {
      Opened last = Opened::from(::openat(at, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!last.fd.valid()) last.error = link_or(at, name, last.error);
      return last;
    }
    Opened next = Opened::from(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.fd.valid()) return Opened::failed(link_or(at, name, next.error));
    // Keeps the folder open while the next part is opened relative to it.
    current = std::move(next.fd);
    at = current.get();
    start = slash + 1;
  }
}

Opened open_beneath(int folder, std::string_view relative, int flags, mode_t mode) {
  if (!kernel_lacks_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = takes_mode(flags) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const std::string path = relative.empty() ? "." : std::string(relative);
    long fd = -1;
    // EAGAIN: a rename raced the lookup; tried again a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
      fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
      if (fd >= 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    if (fd >= 0) return {UniqueFd(static_cast<int>(fd)), 0};
    // EXDEV means the path would have left the folder, reported like a link.
    if (errno != ENOSYS) return Opened::failed(errno == EXDEV ? ELOOP : errno);
    kernel_lacks_openat2.store(true, std::memory_order_relaxed);
  }
  return open_beneath_by_walk(folder, relative, flags, mode);
}

}  // namespace kivrana
