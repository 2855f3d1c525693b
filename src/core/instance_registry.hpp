#pragma once
// The registry of running instances: at most MAX_INSTANCES run at once.
//
// The file "kivrana-instances.txt" holds one "pid:start_time" line per
// instance, LF-separated, without a trailing LF. It lives in the user's own
// runtime directory ($XDG_RUNTIME_DIR), else in a private 0700 folder
// "kivrana-<uid>" under the temporary directory ($TMPDIR or /tmp); a location
// that is not this user's own, or is reached through a symbolic link, is
// refused, and the registry then reads as empty and drops its writes. So is
// a registry or lock path that is not a regular file (a folder, a FIFO, a
// device): it is never opened for reading or writing, and the limit is then off.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_table.hpp"
#include "core/unique_fd.hpp"

namespace kivrana {

inline constexpr std::size_t MAX_INSTANCES = 3;
// An entry stays live while its pid runs with a start time this close to its own.
inline constexpr uint64_t START_TIME_TOLERANCE_SECS = 2;

struct InstanceEntry {
  uint32_t pid = 0;
  uint64_t start_time = 0;  // whole seconds since the Unix epoch; 0 when unknown
  bool operator==(const InstanceEntry&) const = default;
};

// Holds the registry's exclusive lock while alive, so that a read-change-write
// of one instance never interleaves with another's. Without a usable registry
// location it holds nothing.
class RegistryLock {
 public:
  RegistryLock() = default;
  explicit RegistryLock(UniqueFd file) : file_(std::move(file)) {}  // closing it releases the lock

  bool held() const { return file_.valid(); }

 private:
  UniqueFd file_;
};

// Waits for the registry's lock. Not reentrant: register_instance and remove_instance take it
// itself, so it must not be called while a lock is held.
[[nodiscard]] RegistryLock lock_instance_registry();

// The registry's entries whose process is still running, in file order.
std::vector<InstanceEntry> read_instances(const ProcessTable& table);

// Replaces the registry with these entries; failures are dropped.
void write_instances(const std::vector<InstanceEntry>& entries);

// Under the registry's lock, counts the live instances and, below
// MAX_INSTANCES, adds this process. False when the limit is reached.
bool register_instance(uint32_t pid, const ProcessTable& table);

// Under the registry's lock, drops every entry of this process (and the stale
// ones) from the registry.
void remove_instance(uint32_t pid);

// One registry line: "pid:start_time", each number optionally with a leading
// "+" and surrounded by white space; anything after a second colon is ignored.
std::optional<InstanceEntry> parse_instance_line(std::string_view line);

// The registry's file text for these entries.
std::string format_instances(const std::vector<InstanceEntry>& entries);

}  // namespace kivrana
