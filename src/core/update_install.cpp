/*
 * Replaces the executable with a downloaded package in steps that each must succeed before the
 * next. The download goes to a temporary file, is read back into memory and is checked there by
 * verified_program, whose result is what ends up in the file. install_update holds a file lock
 * from before the download until it returns, and touches the old executable only with the final
 * rename. On early returns the destructors remove the temporary file and release the lock.
 */
#include "core/update_install.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/gzip.hpp"

namespace kivrana {

namespace {

namespace fs = std::filesystem;

Error failure(const std::string& what) { return Error{"install: " + what}; }
Error failure(const std::string& what, int error) { return failure(what + ": " + std::strerror(error)); }

// Owns a descriptor, with a negative value for none. Copying is deleted because two owners would
// close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The download's file: removed again unless it has been renamed into place.
class TempFile {
 public:
  TempFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  // Runs on each early return after the file is created. The name is unlinked first and the
  // descriptor closed afterwards, when the members are destroyed.
  ~TempFile() {
    if (!kept_) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  FileDescriptor fd_;
  fs::path path_;
  bool kept_ = false;
};

// pwrite may take fewer bytes than asked, so the loop moves on by what was written. Explicit
// offsets leave the descriptor's file position out of play, which lets install_update start again
// at 0 after the download.
bool write_all(int fd, const char* data, std::size_t length, off_t offset, int& error) {
  while (length > 0) {
    const ssize_t written = pwrite(fd, data, length, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno; EIO stands in so that `error` is nonzero on each
      // failure, which download relies on.
      error = written < 0 ? errno : EIO;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

Result<std::string> read_back(int fd, std::uint64_t max_bytes) {
  struct stat info{};
  if (fstat(fd, &info) != 0) return failure("cannot read the download back", errno);
  // The size is checked before the buffer is allocated, so the limit also bounds the memory used.
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return failure("the download is larger than allowed");
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size fstat gave; without this case the loop would not
    // end.
    if (got <= 0) return failure("cannot read the download back", got < 0 ? errno : EIO);
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::span<const unsigned char> as_bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

Status download(const UpdateTransport& transport, const UpdateOffer& offer, const TempFile& temp) {
  off_t offset = 0;
  int write_error = 0;
  const auto status = transport.client.get({offer.url, "application/octet-stream", transport.package},
                                           [&](std::string_view piece) {
                                             if (!write_all(temp.fd(), piece.data(), piece.size(), offset, write_error))
                                               return false;
                                             offset += static_cast<off_t>(piece.size());
                                             return true;
                                           });
  // Looked at before the transfer's own status, so a full disk is reported as such and not as a
  // broken transfer.
  if (write_error) return failure("cannot write the download", write_error);
  if (!status) return failure(status.error());
  // The body of an error answer is already in the temporary file by now; returning a failure gets
  // it removed.
  if (*status < 200 || *status >= 300) return failure("the server answered " + std::to_string(*status));
  return ok_status();
}

// The bytes to install: the verified download, unpacked when it is gzip data.
Result<std::string> verified_program(const std::string& package, const UpdateOffer& offer, const MinisignKey& key,
                                     const InstallTarget& target) {
  // The signature covers the package as downloaded, so it is verified before gunzip or the ELF
  // reader sees the bytes.
  const auto comment = verify_minisign(key, offer.signature, as_bytes(package));
  if (!comment) return failure(comment.error());
  // Ties the signed comment to the version the feed announced, so a valid signature alone is not
  // enough for the package to be installed under that version.
  if (const Status version = check_signed_version(*comment, offer.version); !version) return failure(version.error());
  Result<std::string> program = package;
  if (is_gzip(as_bytes(package))) program = gunzip(as_bytes(package), target.max_unpacked_bytes);
  if (!program) return failure(program.error());
  const auto identity = read_elf_identity(as_bytes(*program));
  if (!identity) return failure("the package is " + identity.error());
  if (!(*identity == target.machine)) return failure("the package is built for another machine");
  return program;
}

}  // namespace

Status install_update(const UpdateTransport& transport, const UpdateOffer& offer, const MinisignKey& key,
                      const InstallTarget& target) {
  const fs::path folder = target.executable.parent_path();
  const std::string name = target.executable.filename().string();

  // Creating the lock file is also the check that the folder is writable, before any download.
  const fs::path lock_path = folder / ("." + name + ".update-lock");
  // Closing the descriptor at the end of the function drops the lock, but the lock file stays.
  // Removing it could leave a waiting process with a lock on the unlinked file while another locks
  // a new one.
  const FileDescriptor lock(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return failure("the install folder " + folder.string() + " is not writable", errno);
  // Waits for as long as another install holds the lock; a signal that interrupts the wait leads
  // to another try.
  while (flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return failure("cannot lock the install folder", errno);

  struct stat old{};
  if (stat(target.executable.c_str(), &old) != 0) return failure("cannot read " + target.executable.string(), errno);
  if (!S_ISREG(old.st_mode)) return failure(target.executable.string() + " is not a file");

  // The file lies beside the executable because rename cannot cross file systems. mkostemp
  // overwrites the X's in place, so `pattern` then holds the real path.
  std::string pattern = (folder / ("." + name + ".update-XXXXXX")).string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);  // exclusive, mode 0600
  if (fd < 0) return failure("the install folder " + folder.string() + " is not writable", errno);
  TempFile temp(fd, pattern);

  if (const Status downloaded = download(transport, offer, temp); !downloaded) return downloaded;
  const auto package = read_back(temp.fd(), transport.package.max_bytes);
  if (!package) return Error{package.error()};
  const auto program = verified_program(*package, offer, key, target);
  if (!program) return Error{program.error()};

  int error = 0;
  // For a package that was not gzip data the two are equal, and the file already holds the right
  // bytes.
  if (*program != *package) {  // unpacked: the file gets the program instead
    // Without the truncation, a program shorter than its package would keep the package's last
    // bytes as a tail.
    if (ftruncate(temp.fd(), 0) != 0) return failure("cannot write the program", errno);
    if (!write_all(temp.fd(), program->data(), program->size(), 0, error)) return failure("cannot write the program", error);
  }
  // mkostemp's 0600 has no execute bit, so the old file's permissions are carried over: 0755 stays
  // 0755. The mask drops set-user-ID, set-group-ID and sticky bits.
  if (fchmod(temp.fd(), old.st_mode & 0777) != 0) return failure("cannot set the program's mode", errno);
  // The data must reach the disk before the rename; otherwise a crash could leave the executable's
  // name on an incomplete file.
  if (fsync(temp.fd()) != 0) return failure("cannot write the program", errno);
  if (rename(temp.path().c_str(), target.executable.c_str()) != 0) return failure("cannot replace the program", errno);
  // The temporary name no longer exists after the rename, so the destructor has nothing to unlink.
  temp.keep();

  // The new file is in place; syncing its folder only makes the rename durable sooner.
  const FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return ok_status();
}

}  // namespace kivrana
