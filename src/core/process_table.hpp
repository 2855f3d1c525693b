#pragma once
// A snapshot of the running processes with their start times.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace kivrana {

struct ProcessTable {
  std::unordered_map<uint32_t, uint64_t> start_times;  // pid -> start, whole seconds since the Unix epoch

  // The processes running now, read from /proc. Processes that end while it is
  // being read, or whose entry cannot be read, are left out.
  static ProcessTable take();

  std::optional<uint64_t> start_time(uint32_t pid) const {
    const auto it = start_times.find(pid);
    if (it == start_times.end()) return std::nullopt;
    return it->second;
  }
};

// The start time in clock ticks since boot (field 22) of one /proc/<pid>/stat
// text. Fields are counted after the last ")", since the command name in
// parentheses may itself hold blanks and parentheses.
std::optional<uint64_t> parse_stat_start_ticks(std::string_view stat);

// The boot time ("btime" line, seconds since the Unix epoch) of a /proc/stat text.
std::optional<uint64_t> parse_boot_time(std::string_view proc_stat);

}  // namespace kivrana
