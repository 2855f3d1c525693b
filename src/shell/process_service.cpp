#include "shell/process_service.hpp"

#include <unistd.h>

#include "core/instance_registry.hpp"
#include "shell/application.hpp"

namespace kivrana {

namespace {

// This instance leaves the registry first, so a full registry never refuses
// its successor; the program's file then starts with the same arguments,
// without a shell, and this one ends. The file's path is the one read at
// start-up: after an update /proc/self/exe names the replaced, deleted file.
Status relaunch(Application& app, const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  if (executable.empty()) return Error{"relaunch: the program's own file is unknown"};
  std::string exe = executable.string();
  std::vector<char*> argv = {exe.data()};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  remove_instance(static_cast<uint32_t>(getpid()));
  GError* error = nullptr;
  const bool started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (!started) {
    std::string message = std::string("relaunch: ") + error->message;
    g_error_free(error);
    return Error{std::move(message)};
  }
  app.quit();
  return ok_status();
}

}  // namespace

HostService process_service(std::shared_ptr<const AppHandle> app, std::filesystem::path executable,
                            std::vector<std::string> arguments) {
  Operation relaunch_op = answer_now([app, executable = std::move(executable),
                                      arguments = std::move(arguments)](const HostCall&) -> Result<HostReply> {
    if (!app->get()) return Error{"relaunch: the application is not running", ErrorCode::unavailable};
    const Status done = relaunch(*app->get(), executable, arguments);
    if (!done) return done.failure();
    return HostReply::null();
  });
  return {"process", {{"relaunch", std::move(relaunch_op)}}};
}

}  // namespace kivrana
