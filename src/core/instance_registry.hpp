#pragma once
// The registry of running instances: at most MAX_INSTANCES run at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/process_table.hpp"

namespace kivrana {

inline constexpr std::size_t MAX_INSTANCES = 3;

struct InstanceEntry {
  uint32_t pid = 0;
  uint64_t start_time = 0;
  bool operator==(const InstanceEntry&) const = default;
};

// Holds the registry's exclusive lock while alive, so that a read-change-write
// of one instance never interleaves with another's.
class RegistryLock {
 public:
  RegistryLock() = default;
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
};

[[nodiscard]] RegistryLock lock_instance_registry();

// The registry's entries whose process is still running, in file order.
std::vector<InstanceEntry> read_instances(const ProcessTable& table);

// Replaces the registry with these entries; failures are dropped.
void write_instances(const std::vector<InstanceEntry>& entries);

// Drops every entry of this process (and the stale ones) from the registry.
void remove_instance(uint32_t pid);

}  // namespace kivrana
