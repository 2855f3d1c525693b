#include "shell/updater_service.hpp"

#include "core/updater_session.hpp"
#include "shell/application.hpp"
#include "shell/call_args.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

// The host keeps what a check found; the update object names only its check.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  const host = window.__HOST__;
  if (!host || host.updater) return;
  const toUpdate = (found) => found && Object.freeze({
    version: found.version,
    currentVersion: found.currentVersion,
    date: found.date,
    body: found.body,
    downloadAndInstall: () => host.core.invoke('updater.downloadAndInstall', { check: found.check })
      .then(() => undefined),
  });
  const updater = Object.freeze({ check: () => host.core.invoke('updater.check').then(toUpdate) });
  Object.defineProperty(host, 'updater', { value: updater, enumerable: true });
})();
)JS";

std::string found_json(const FoundUpdate& found, const std::string& current_version) {
  return "{\"check\":" + std::to_string(found.check) + ",\"version\":" + json_text(found.offer.version) +
         ",\"currentVersion\":" + json_text(current_version) + ",\"date\":" + json_text(found.offer.pub_date) +
         ",\"body\":" + json_text(found.offer.notes) + "}";
}

HostService unavailable(std::string reason) {
  return {"updater", "", [reason](std::string_view operation, const HostRequest&, Responder respond) {
            respond(HostReply::error(501, "updater." + std::string(operation) + ": " + reason));
          }};
}

}  // namespace

HostService updater_service(std::shared_ptr<const AppHandle> app, const UpdaterSettings& settings,
                            std::filesystem::path executable) {
  if (settings.public_key.empty() || settings.feeds.empty()) return unavailable("no update key is configured");
  const auto key = parse_minisign_key(settings.public_key);
  if (!key) return unavailable(key.error());
  auto session = std::make_shared<UpdaterSession>(UpdateTransport{}, settings.feeds.front(), *key, std::move(executable));

  return {"updater", kScript, [app, session](std::string_view operation, const HostRequest& request, Responder respond) {
            if (operation == "check") {
              if (!app->get()) return respond(HostReply::error(503, "check: the application is not running"));
              const std::string version = app->get()->context().identity.version_text;
              run_in_worker([session, version, respond] {
                const auto found = session->check(version);
                if (!found) return respond(HostReply::error(502, found.error()));
                respond(HostReply::json(*found ? found_json(**found, version) : std::string(JSON_NULL)));
              });
            } else if (operation == "downloadAndInstall") {
              const auto args = CallArgs::parse(request);
              const auto check = args ? args->count("check") : std::nullopt;
              if (!check) return respond(HostReply::error(400, "downloadAndInstall: the check is missing"));
              run_in_worker([session, check = *check, respond] {
                const Status done = session->install(check);
                respond(done ? HostReply::json(std::string(JSON_NULL)) : HostReply::error(500, done.error()));
              });
            } else {
              respond(HostReply::error(501, "updater." + std::string(operation) + " is not available"));
            }
          }};
}

}  // namespace kivrana
