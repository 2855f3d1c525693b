#pragma once
// An owned file descriptor, closed when it goes out of scope.
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kivrana {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now and gives the errno that close can bring (a late write error), else 0.
  int close() {
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  int fd_ = -1;
};

// A descriptor, or the errno of the failure to get one.
struct Opened {
  UniqueFd fd;
  int error = 0;

  static Opened from(int fd) { return fd >= 0 ? Opened{UniqueFd(fd), 0} : Opened{UniqueFd(), errno}; }
  static Opened failed(int err) { return {UniqueFd(), err}; }
};

}  // namespace kivrana
