#pragma once
// The image service: a JPEG of a photo in an opened folder, or of bytes the
// page hands over, decoded and resized to an asked width off the main loop.
#include <memory>

#include "core/file_scope.hpp"
#include "core/head_start_render.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// launch: the launch photo's copy made ahead (core/head_start_render.hpp), or null.
HostService image_service(std::shared_ptr<const FileScope> scope, std::shared_ptr<HeadStartRender> launch = nullptr);

}  // namespace kivrana
