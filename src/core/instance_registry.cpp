#include "core/instance_registry.hpp"

namespace kivrana {

RegistryLock lock_instance_registry() { return {}; }

std::vector<InstanceEntry> read_instances(const ProcessTable&) { return {}; }

void write_instances(const std::vector<InstanceEntry>&) {}

void remove_instance(uint32_t) {}

}  // namespace kivrana
