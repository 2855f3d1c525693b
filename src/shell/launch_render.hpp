#pragma once
// The launch photo's fit copy made while the window and the page start (see
// core/head_start_render.hpp), and the image service's hook that takes it.
#include <memory>
#include <optional>
#include <string>

#include "core/file_scope.hpp"
#include "core/head_start_render.hpp"

namespace kivrana {

// Starts the copy on a thread of its own when the launch photo is a JPEG the
// page may read, at the width the page asks when the photo fills a window
// of window_width; it is dropped unused a while after the event loop starts.
void start_launch_render(const std::shared_ptr<HeadStartRender>& head_start, std::shared_ptr<const FileScope> scope,
                         const std::optional<std::string>& launch_path, int window_width);

// The prepared copy when this render is the one made ahead; nothing otherwise
// (the render then decodes as it always does).
std::optional<EncodedImage> take_launch_render(HeadStartRender* head_start, const FileScope& scope,
                                               const std::string& path, const RenderRequest& request);

}  // namespace kivrana
