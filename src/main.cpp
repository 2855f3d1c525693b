// Process entry: the program with the build's update settings, over the
// system's certificate store.
#include "config/app_config.hpp"
#include "shell/program.hpp"

int main(int argc, char** argv) {
  return kivrana::run_program(argc, argv, kivrana::builtin_updater_settings(), kivrana::UpdateTransport{});
}
