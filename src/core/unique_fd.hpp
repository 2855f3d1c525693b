#pragma once
// Owns a file descriptor and closes it when it goes out of scope.
#include <unistd.h>

#include <cerrno>

namespace kivrana {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and gives the error close can bring (a late write failure), or 0.
  int close() {
    const int rc = ::close(release());
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace kivrana
