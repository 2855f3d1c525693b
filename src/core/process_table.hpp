#pragma once
// A snapshot of the running processes with their start times.
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace kivrana {

struct ProcessTable {
  std::unordered_map<uint32_t, uint64_t> start_times;  // pid -> start, whole seconds since the Unix epoch

  // The processes running now.
  static ProcessTable take();

  std::optional<uint64_t> start_time(uint32_t pid) const {
    const auto it = start_times.find(pid);
    if (it == start_times.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace kivrana
