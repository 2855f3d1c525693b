#include "shell/updater_service.hpp"

namespace kivrana {

// No operation yet: every call is answered as not available.
HostService updater_service() { return {"updater", {}}; }

}  // namespace kivrana
