/*
 * Builds the "updater" host service, or none at all when the key or the feed list cannot be used.
 * Its two operations share one UpdaterSession: check asks it for an update and answers with the
 * number of that check, and downloadAndInstall later hands the number back to the same session.
 * The session's calls run in a worker thread, which also gives the answer.
 */
#include "shell/updater_service.hpp"

#include "core/updater_session.hpp"
#include "shell/application.hpp"
#include "shell/json_text.hpp"
#include "shell/worker_pool.hpp"

namespace kivrana {

namespace {

std::string found_json(const FoundUpdate& found, const std::string& current_version) {
  return "{\"check\":" + std::to_string(found.check) + ",\"version\":" + json_text(found.offer.version) +
         ",\"currentVersion\":" + json_text(current_version) + ",\"date\":" + json_text(found.offer.pub_date) +
         ",\"body\":" + json_text(found.offer.notes) + "}";
}

}  // namespace

std::optional<HostService> updater_service(std::shared_ptr<const AppHandle> app, const UpdaterSettings& settings,
                                           std::filesystem::path executable, UpdateTransport transport) {
  if (settings.public_key.empty() || settings.feeds.empty()) return std::nullopt;
  const auto key = parse_minisign_key(settings.public_key);
  if (!key) return std::nullopt;
  // Only the first feed is used. Both operations and each queued job hold the session, so it lives
  // until the last of them is gone.
  auto session = std::make_shared<UpdaterSession>(std::move(transport), settings.feeds.front(), *key,
                                                   std::move(executable));

  // The host keeps what a check found; an install names only its check.
  Operation check = [app, session](const HostCall&, Responder respond) {
    if (!app->get()) return respond(Error{"check: the application is not running", ErrorCode::unavailable});
    // The version is copied here, before the job is queued, so that the worker never has to reach
    // into the application.
    const std::string version = app->get()->context().identity.version_text;
    run_in_worker([session, version, respond] {
      const auto found = session->check(version);
      if (!found) return respond(found.failure());
      // An inner empty value means the check succeeded without an update, which the page sees as
      // null.
      respond(*found ? HostReply::json(found_json(**found, version)) : HostReply::null());
    });
  };
  Operation install = [session](const HostCall& call, Responder respond) {
    const auto number = call.args.count("check");
    if (!number) return respond(bad_arguments("downloadAndInstall: the check is missing"));
    run_in_worker([session, number = *number, respond] {
      const Status done = session->install(number);
      respond(done ? HostReply::null() : Result<HostReply>(done.failure()));
    });
  };
  return HostService{"updater", {{"check", std::move(check)}, {"downloadAndInstall", std::move(install)}}};
}

}  // namespace kivrana
