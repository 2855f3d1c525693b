/*
 * Checks that bytes are turned into whole MiB by rounding down and that the machine reports some
 * memory.
 */
#include "core/memory_info.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

TEST(MemoryInfo, BytesToMibDropsTheRemainder) {
  // 8,523,325,728 bytes are 8128 MiB and 500,000 bytes over, which are dropped.
  const std::pair<uint64_t, uint64_t> cases[] = {
      {17'179'869'184ULL, 16384},
      {8'523'325'728ULL, 8128},
      {1'048'576ULL, 1},
      {1'048'575ULL, 0},
      {0, 0},
      {UINT64_MAX, UINT64_MAX >> 20},
  };
  for (const auto& [bytes, mib] : cases) EXPECT_EQ(bytes_to_mib(bytes), mib) << bytes;
}

TEST(MemoryInfo, ThisMachineHasSomeMemory) { EXPECT_GT(total_memory_mb(), 0u); }

}  // namespace
}  // namespace kivrana
