#pragma once
// The metadata service: the bytes of several JPEG heads that the page's
// metadata reader uses, in one answer, for files inside the opened folders.
#include <memory>

#include "core/file_scope.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

HostService metadata_service(std::shared_ptr<const FileScope> scope);

}  // namespace kivrana
