#include "shell/program.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/instance_registry.hpp"
#include "core/launch_argument.hpp"
#include "core/file_scope.hpp"
#include "core/own_executable.hpp"
#include "core/process_table.hpp"
#include "shell/app_handle.hpp"
#include "shell/application.hpp"
#include "shell/command_router.hpp"
#include "shell/host_services.hpp"
#include "shell/instance_limit.hpp"
#include "shell/launch_file.hpp"
#include "shell/launch_render.hpp"
#include "shell/setup_hook.hpp"

namespace kivrana {

namespace {

// Exit code when the configuration or the application cannot be built.
constexpr int kStartupFailure = 101;
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Shared between the waiting caller and the context thread: assets go in, the result comes out. An
// empty slot means that the thread delivered nothing.
struct ContextJob {
  AssetTable assets;
  std::optional<Result<AppContext>> slot;
};

void* context_thread(void* data) {
  pthread_setname_np(pthread_self(), "context-create");
  auto* job = static_cast<ContextJob*>(data);
  context_thread_body(job->slot, std::move(job->assets));
  return nullptr;
}

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
std::optional<AppContext> build_context_on_thread(AssetTable assets) {
  // The job can live on this stack because a started thread is joined before the function returns.
  ContextJob job{std::move(assets), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // pthread calls return their error code rather than setting errno, so rc goes to strerror
  // directly, and a failed stack size skips the creation.
  int rc = pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << "\n";
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  // Two failures are told apart: an empty slot has no error text to print, a failed result has
  // one.
  if (!job.slot || !job.slot->ok()) {
    std::cerr << "the generated application context failed during its creation"
              << (job.slot ? ": " + job.slot->error() : std::string()) << "\n";
    return std::nullopt;
  }
  return std::move(job.slot->value());
}

}  // namespace

int run_program(int argc, char** argv, UpdaterSettings updater, UpdateTransport update_transport) {
  // The command line is read here, before GTK could take options out of it.
  const std::vector<std::string_view> args(argv, argv + argc);
  const bool automation = std::find(args.begin() + (argc > 0), args.end(), "--automation") != args.end();

  const auto pid = static_cast<uint32_t>(getpid());
  // Read before anything could replace the file: an update renames a new one over it.
  const auto own_file = read_own_executable();
  const std::filesystem::path executable = own_file ? *own_file : std::filesystem::path();
  const ProcessTable table = ProcessTable::take();
  // Over the limit the message is all: no window, and no folder is opened or swept.
  if (!register_instance(pid, table)) return refuse_another_instance();
  std::error_code no_working_dir;
  const auto working_dir = std::filesystem::current_path(no_working_dir);
  auto launch_path = launch_file_of(args, no_working_dir ? std::string() : working_dir.string());

  auto scope = std::make_shared<FileScope>();
  allow_launch_folder(*scope, launch_path);
  const std::optional<std::string> launch_photo = launch_path;
  auto launch = std::make_shared<LaunchFile>(std::move(launch_path));
  auto launch_render = std::make_shared<HeadStartRender>();
  auto handle = std::make_shared<AppHandle>();

  AppBuilder builder;
  builder.manage(launch);
  builder.manage(handle);
  builder.setup(setup_hook);
  ServiceContext services{scope,
                          handle,
                          std::vector<std::string>(args.begin() + (argc > 0), args.end()),
                          executable,
                          std::move(updater),
                          std::move(update_transport),
                          launch_render};
  for (auto& service : host_services(services)) builder.service(std::move(service));
  builder.commands([launch](const HostRequest& request) { return command_router(*launch, request); });
  // The page's start takes both answers at once: the launch folder is listed before the first paint.
  builder.answer_with_document({"get_launch_file", "total_memory_mb"});

  auto context = build_context_on_thread(AssetTable({embedded_page()}));
  if (!context) return kStartupFailure;
  // The page will ask for the launch photo at the window's width: its copy is made meanwhile.
  if (const auto* main_window = context->window(MAIN_WINDOW_LABEL))
    start_launch_render(launch_render, scope, launch_photo, main_window->width);

  auto app = builder.build(std::move(*context), {.automation = automation});
  if (!app) {
    std::cerr << "building the application failed: " << app.error() << "\n";
    return kStartupFailure;
  }
  (*app)->run([pid](RunEvent event) {
    if (event == RunEvent::Exit) remove_instance(pid);
  });
  return 0;
}

}  // namespace kivrana
