#include "core/temp_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kivrana {
namespace {

constexpr int kNameAttempts = 100;
constexpr std::size_t kRandomLetters = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr mode_t kTempMode = 0600;

// A hidden name with six random letters or digits.
std::string random_temp_name() {
  unsigned char random[kRandomLetters] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const auto seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid());
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string name(TEMP_FILE_PREFIX);
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// An unnamed file is given a name through its /proc entry, which needs no privilege.
// The prefix and exactly the random part: six letters or digits, nothing more.
bool has_temp_name(std::string_view name) {
  if (!name.starts_with(TEMP_FILE_PREFIX)) return false;
  const std::string_view random = name.substr(TEMP_FILE_PREFIX.size());
  return random.size() == kRandomLetters && random.find_first_not_of(kLetters) == std::string_view::npos;
}

// What this program's unfinished writes are: a regular file of its own user
// with the creation's mode and no other name.
bool is_own_temp_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 07777) == kTempMode && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// An unnamed file is given a name through its /proc entry, which needs no privilege.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool proc_present() {
  static const bool present = ::access("/proc/self/fd", X_OK) == 0;
  return present;
}

int sync_folder(int folder) { return ::fsync(folder) == 0 ? 0 : errno; }

}  // namespace

TempFile::TempFile(int folder) : folder_(folder) {
  if (proc_present()) {
    fd_ = UniqueFd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kTempMode));
    if (fd_.valid()) return;
    // Also EISDIR and ENOENT: kernels and file systems without O_TMPFILE say so.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT && errno != EINVAL) {
      error_ = errno;
      return;
    }
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = random_temp_name();
    fd_ = UniqueFd(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kTempMode));
    if (fd_.valid()) {
      name_ = std::move(name);
      ::fchmod(fd_.get(), kTempMode);  // whatever the umask took away: the sweep knows its files by it
      return;
    }
    if (errno != EEXIST) break;
  }
  error_ = errno;
}

TempFile::~TempFile() {
  if (!name_.empty() && !committed_) ::unlinkat(folder_, name_.c_str(), 0);
}

int TempFile::commit(std::string_view name, mode_t mode, Overwrite overwrite) {
  // The bytes and the mode are flushed before the file is placed, so the final name does not
  // appear ahead of its content.
  if (::fchmod(fd_.get(), mode) != 0 || ::fsync(fd_.get()) != 0) return errno;
  const std::string target(name);
  if (int err = name_.empty() ? place_unnamed(target, overwrite) : place_named(target, overwrite)) return err;
  // The hidden name is used up by now, so the destructor must not unlink it.
  committed_ = true;
  return sync_folder(folder_);
}

int TempFile::place_unnamed(const std::string& name, Overwrite overwrite) {
  const std::string source = proc_path(fd_.get());
  if (overwrite == Overwrite::no) {
    const int rc = ::linkat(AT_FDCWD, source.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
    // errno is saved before the close, which may change it.
    const int err = rc == 0 ? 0 : errno;
    fd_.close();
    return err;
  }
  // linkat never replaces: the file gets a hidden name for the moment of the rename.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string hidden = random_temp_name();
    if (::linkat(AT_FDCWD, source.c_str(), folder_, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      // Stored before the rename, so the destructor removes the hidden name if the rename fails.
      name_ = std::move(hidden);
      return place_named(name, overwrite);
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TempFile::place_named(const std::string& name, Overwrite overwrite) {
  if (int err = fd_.close()) return err;
  if (overwrite == Overwrite::yes) return ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0 ? 0 : errno;
  // RENAME_NOREPLACE makes the check for an existing entry and the rename one step, so a file
  // created in between is not overwritten.
  if (::renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // The file system cannot rename without replacing: a hard link never replaces.
  if (::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) != 0) return errno;
  ::unlinkat(folder_, name_.c_str(), 0);
  return 0;
}

void sweep_stale_temp_files(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const auto stale_before = std::time(nullptr) - std::chrono::seconds(TEMP_FILE_STALE_AFTER).count();
  while (const dirent* item = ::readdir(dir)) {
    if (!has_temp_name(item->d_name)) continue;
    struct stat st {};
    if (::fstatat(folder, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (is_own_temp_file(st) && st.st_mtime < stale_before) ::unlinkat(folder, item->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace kivrana
