#pragma once
// The program from its command line to its exit code: registers the instance,
// takes the launch photo, wires the framework and its services, builds the
// configuration on its own thread and runs the app.
#include "config/app_config.hpp"
#include "core/update_check.hpp"

namespace kivrana {

// The update service uses `updater` (none without a key) over `update_transport`.
int run_program(int argc, char** argv, UpdaterSettings updater, UpdateTransport update_transport);

}  // namespace kivrana
