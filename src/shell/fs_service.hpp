#pragma once
// The file-system service: folder listings, file bytes, text files, folders,
// copies and removals, all inside the folders the user opened (FileScope).
#include <memory>

#include "core/file_scope.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

HostService fs_service(std::shared_ptr<const FileScope> scope);

}  // namespace kivrana
