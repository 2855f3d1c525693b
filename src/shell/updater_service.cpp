#include "shell/updater_service.hpp"

namespace kivrana {

namespace {

constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.updater) return;
  const updater = Object.freeze({ check: () => host.core.invoke('updater.check') });
  Object.defineProperty(host, 'updater', { value: updater, enumerable: true });
})();
)JS";

}  // namespace

HostService updater_service() {
  return {"updater", kScript, [](std::string_view operation, const HostRequest&, Responder respond) {
            respond(HostReply::error(501, "updater." + std::string(operation) + " is not available"));
          }};
}

}  // namespace kivrana
