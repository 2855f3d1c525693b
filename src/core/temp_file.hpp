#pragma once
// A new file's bytes, written beside their final name and put in place in one
// step, so the old file stays whole when anything fails. The file has no name
// while it is written (O_TMPFILE) where the file system allows it; else it is
// a hidden ".kivrana-write-" file, which the sweep removes when a killed
// process left it behind.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "core/unique_fd.hpp"

namespace kivrana {

enum class Overwrite { no, yes };

inline constexpr std::string_view TEMP_FILE_PREFIX = ".kivrana-write-";
// Older temporary files belong to no write still running.
inline constexpr std::chrono::minutes TEMP_FILE_STALE_AFTER{5};

class TempFile {
 public:
  // Creates the file in the folder (a descriptor the caller keeps open).
  explicit TempFile(int folder);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int error() const { return error_; }  // errno of the creation, else 0
  int fd() const { return fd_.get(); }

  // Flushes the file, sets its mode, puts it in place as `name` in the folder
  // (replacing an existing entry only when asked) and syncs the folder.
  // Returns 0 or an errno.
  int commit(std::string_view name, mode_t mode, Overwrite overwrite);

 private:
  int place_unnamed(const std::string& name, Overwrite overwrite);
  int place_named(const std::string& name, Overwrite overwrite);

  int folder_;
  UniqueFd fd_;
  std::string name_;  // empty while the file has no name
  int error_ = 0;
  bool committed_ = false;
};

// Removes the files in the folder that an unfinished write of this program
// left and that are older than TEMP_FILE_STALE_AFTER: the exact temporary
// name (prefix and six random letters or digits), a regular file with one
// name, owned by this user, mode 0600. Nothing else is touched, whatever its name.
void sweep_stale_temp_files(int folder);

}  // namespace kivrana
