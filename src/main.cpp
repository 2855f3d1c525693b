// Process entry: the program with the build's update settings, over the
// system's certificate store.
#include <malloc.h>

#include "config/app_config.hpp"
#include "shell/program.hpp"

int main(int argc, char** argv) {
  // Image buffers are mapped and unmapped on their own: glibc's moving threshold
  // would otherwise keep each decode worker's freed buffers in its arena.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  return kivrana::run_program(argc, argv, kivrana::builtin_updater_settings(), kivrana::UpdateTransport{});
}
