#pragma once
// The machine's physical memory, as the page's `total_memory_mb` command reports it.
#include <cstdint>

namespace kivrana {

// Whole MiB in a byte count, the remainder dropped.
constexpr uint64_t bytes_to_mib(uint64_t bytes) { return bytes >> 20; }

// Total physical memory in MiB, asked afresh on each call.
uint64_t total_memory_mb();

}  // namespace kivrana
