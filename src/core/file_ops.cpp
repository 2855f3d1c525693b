#include "core/file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/unique_fd.hpp"
#include "core/utf8.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;

Error file_error(std::string_view action, const fs::path& path, int err) {
  const std::string where = path.string();
  switch (err) {
    case ENOENT: return Error{"no such file: " + where, ErrorCode::not_found};
    case EACCES:
    case EPERM: return Error{"permission denied: " + where, ErrorCode::refused};
    case EISDIR: return Error{"is a folder: " + where};
    case ENOTDIR: return Error{"not a folder: " + where};
    case ENOSPC: return Error{"disk full: " + where};
    case EEXIST: return Error{"already exists: " + where};
    default: return Error{"cannot " + std::string(action) + " " + where + ": " + std::strerror(err)};
  }
}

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

int sync_folder(const fs::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return errno;
  return ::fsync(dir.get()) == 0 ? 0 : errno;
}

// A temporary file beside the target, removed again unless committed. Its name
// is fixed apart from the random part, so a long target name cannot make it too long.
class TempFile {
 public:
  explicit TempFile(const fs::path& target)
      : path_((target.parent_path() / ".kivrana-write-XXXXXX").string()),
        fd_(::mkostemp(path_.data(), O_CLOEXEC)),
        error_(fd_.valid() ? 0 : errno),
        created_(fd_.valid()) {}
  ~TempFile() {
    if (created_ && !committed_) ::unlink(path_.c_str());
  }
  int error() const { return error_; }
  int fd() const { return fd_.get(); }

  // Flushes, closes and renames the file onto the target, then syncs the folder.
  int commit(const fs::path& target, mode_t mode, Overwrite overwrite) {
    if (::fchmod(fd_.get(), mode) != 0 || ::fsync(fd_.get()) != 0) return errno;
    if (int err = fd_.close()) return err;
    if (int err = rename_into(target, overwrite)) return err;
    committed_ = true;
    return sync_folder(target.parent_path());
  }

 private:
  int rename_into(const fs::path& target, Overwrite overwrite) {
    if (overwrite == Overwrite::yes) return ::rename(path_.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // The file system cannot rename without replacing: a hard link never replaces.
    if (::link(path_.c_str(), target.c_str()) != 0) return errno;
    ::unlink(path_.c_str());
    return 0;
  }

  std::string path_;  // mkostemp fills in the pattern's last six characters
  UniqueFd fd_;
  int error_;
  bool created_;
  bool committed_ = false;
};

// Mode for a new file written by the service: the replaced file's, else rw-r--r--.
mode_t mode_for(const fs::path& target) {
  struct stat st {};
  return ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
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
    i += c.length;
  }
  return out;
}

Result<std::vector<DirEntry>> read_dir(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return file_error("list", folder, errno);
  std::vector<DirEntry> entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{std::string(name)};
    struct stat st {};
    if (::fstatat(::dirfd(dir), item->d_name, &st, 0) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_file = S_ISREG(st.st_mode);
      entry.size = entry.is_file ? static_cast<uint64_t>(st.st_size) : 0;
      entry.mtime_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

Result<std::vector<unsigned char>> read_file(const fs::path& file, uint64_t offset, std::optional<uint64_t> length) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return file_error("read", file, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return file_error("read", file, errno);
  if (S_ISDIR(st.st_mode)) return file_error("read", file, EISDIR);
  const auto size = static_cast<uint64_t>(st.st_size);
  const uint64_t start = offset < size ? offset : size;
  const uint64_t count = length ? std::min(*length, size - start) : size - start;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(count);
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to read " + file.string()};
  }
  uint64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd.get(), bytes.data() + done, count - done, static_cast<off_t>(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("read", file, errno);
    }
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<uint64_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

Result<std::string> read_text_file(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return Error{bytes.error()};
  return decode_utf8_text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

Status write_text_file(const fs::path& file, std::string_view bytes) {
  TempFile temp(file);
  if (temp.error()) return file_error("write", file, temp.error());
  if (int err = write_all(temp.fd(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    return file_error("write", file, err);
  if (int err = temp.commit(file, mode_for(file), Overwrite::yes)) return file_error("write", file, err);
  return ok_status();
}

Result<bool> path_exists(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return file_error("look up", path, errno);
}

Status make_dirs(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return file_error("create the folder", folder, ec.value());
  if (!fs::is_directory(folder, ec)) return file_error("create the folder", folder, ENOTDIR);
  return ok_status();
}

Status copy_file(const fs::path& from, const fs::path& to, Overwrite overwrite) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return file_error("copy", from, errno);
  struct stat src {};
  if (::fstat(source.get(), &src) != 0) return file_error("copy", from, errno);
  if (!S_ISREG(src.st_mode)) return Error{"not a file: " + from.string()};
  struct stat dst {};
  if (::stat(to.c_str(), &dst) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Error{"cannot copy a file onto itself: " + to.string()};
    if (S_ISDIR(dst.st_mode)) return file_error("copy onto", to, EISDIR);
    if (overwrite == Overwrite::no) return file_error("copy onto", to, EEXIST);
  }

  TempFile temp(to);
  if (temp.error()) return file_error("copy onto", to, temp.error());
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return file_error("copy", from, errno);
    }
    if (n == 0) break;
    if (int err = write_all(temp.fd(), buffer.data(), static_cast<std::size_t>(n))) return file_error("copy onto", to, err);
  }
  if (int err = temp.commit(to, src.st_mode & 07777, overwrite)) return file_error("copy onto", to, err);
  return ok_status();
}

Status remove_file(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return file_error("remove", file, errno);
  if (S_ISDIR(st.st_mode)) return file_error("remove", file, EISDIR);
  if (::unlink(file.c_str()) != 0) return file_error("remove", file, errno);
  return ok_status();
}

}  // namespace kivrana
