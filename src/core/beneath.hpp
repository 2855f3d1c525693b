#pragma once
// Opening an entry below a folder descriptor without ever following a
// symbolic link, so a link (or a folder swapped for one meanwhile) can never
// lead outside the folder.
#include <sys/types.h>

#include <string_view>

#include "core/unique_fd.hpp"

namespace kivrana {

// Opens `relative` ("a/b/c" below `folder`; empty for the folder itself; no
// "." or ".." parts) with open(2) flags and mode. Any link on the way,
// the entry itself included, fails with ELOOP. Uses openat2 where the kernel
// has it, else opens one part after the other.
Opened open_beneath(int folder, std::string_view relative, int flags, mode_t mode = 0);

// The part-by-part way on its own: every folder on the way is opened with
// O_NOFOLLOW relative to the one before it.
Opened open_beneath_by_walk(int folder, std::string_view relative, int flags, mode_t mode = 0);

}  // namespace kivrana
