/*
 * Multiplies the physical page count by the page size, or answers 0 when sysconf cannot tell
 * either.
 */
#include "core/memory_info.hpp"

#include <unistd.h>

namespace kivrana {

uint64_t total_memory_mb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return bytes_to_mib(static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size));
}

}  // namespace kivrana
