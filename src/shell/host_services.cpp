/*
 * Builds each service from just the parts of the context it needs and gathers them in one list,
 * which run_program hands to the builder one by one. The scope, the application handle and the
 * launch render are shared pointers, so the services see what the caller puts into them later.
 */
#include "shell/host_services.hpp"

#include "shell/app_service.hpp"
#include "shell/dialog_service.hpp"
#include "shell/fs_service.hpp"
#include "shell/image_service.hpp"
#include "shell/metadata_service.hpp"
#include "shell/opener_service.hpp"
#include "shell/process_service.hpp"
#include "shell/updater_service.hpp"
#include "shell/window_service.hpp"

namespace kivrana {

std::vector<HostService> host_services(const ServiceContext& context) {
  std::vector<HostService> services;
  services.push_back(dialog_service(context.app, context.scope));
  services.push_back(fs_service(context.scope));
  services.push_back(image_service(context.scope, context.launch_render));
  services.push_back(metadata_service(context.scope));
  services.push_back(opener_service(context.app));
  services.push_back(process_service(context.app, context.executable, context.arguments));
  // The updater may be absent: an empty result adds no entry, and the services after it move up a
  // place.
  if (auto updater = updater_service(context.app, context.updater, context.executable, context.update_transport))
    services.push_back(std::move(*updater));
  services.push_back(app_service(context.app));
  services.push_back(window_service(context.app));
  return services;
}

}  // namespace kivrana
