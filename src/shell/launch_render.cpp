/*
 * Renders the launch photo before the page asks for it. start_launch_render records the expected
 * request and fills the shared HeadStartRender from a detached thread; take_launch_render, called
 * inside the image service's render job, asks it for the copy. When it returns nothing, that job
 * decodes the file itself.
 */
#include "shell/launch_render.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "core/file_ops.hpp"

namespace kivrana {

namespace {

constexpr unsigned kUnusedSeconds = 20;

bool is_jpeg_name(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined; "A.JPG" yields ".jpg".
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == ".jpg" || extension == ".jpeg";
}

Result<EncodedImage> render_launch_file(const FileScope& scope, const std::string& path, const RenderRequest& request) {
  const auto file = scope.locate(path, "render");
  if (!file) return file.failure();
  const auto bytes = read_file(scope, *file, 0, std::nullopt, MAX_FILE_READ_BYTES);
  if (!bytes) return bytes.failure();
  return render_jpeg(*bytes, request);
}

}  // namespace

void start_launch_render(const std::shared_ptr<HeadStartRender>& head_start, std::shared_ptr<const FileScope> scope,
                         const std::optional<std::string>& launch_path, int window_width) {
  if (!head_start || !launch_path || !is_jpeg_name(*launch_path) || window_width <= 0) return;
  // What the page asks for the photo it shows: the stage's width, the fit quality, upright by the file.
  RenderRequest request;
  request.target_width = window_width;
  // Same formula as resize_threads for a shown photo: 8 hardware threads give 4, 16 give 6, and an
  // unknown count, reported as 0, gives 1.
  request.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
  head_start->expect(*launch_path, request);
  std::thread([head_start, scope = std::move(scope), path = *launch_path, request] {
    // Stamped before the read, so a change to the file during the render shows up against the
    // stamp take_launch_render reads later.
    const auto stamp = file_stamp(path);
    head_start->prepared(render_launch_file(*scope, path, request), stamp);
  }).detach();
  // Runs once on the main loop. The timer holds a weak pointer, so it does not prolong the copy's
  // life; the last callback frees that pointer.
  g_timeout_add_seconds_full(
      G_PRIORITY_LOW, kUnusedSeconds,
      [](gpointer data) -> gboolean {
        if (const auto head = static_cast<std::weak_ptr<HeadStartRender>*>(data)->lock()) head->drop();
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<HeadStartRender>(head_start),
      [](gpointer data) { delete static_cast<std::weak_ptr<HeadStartRender>*>(data); });
}

std::optional<EncodedImage> take_launch_render(HeadStartRender* head_start, const FileScope& scope,
                                               const std::string& path, const RenderRequest& request) {
  if (!head_start) return std::nullopt;
  auto taken = head_start->take(path, request, [&path] { return file_stamp(path); });
  // The page's reach is checked as for any render.
  if (taken && !scope.locate(path, "render")) return std::nullopt;
  return taken;
}

}  // namespace kivrana
