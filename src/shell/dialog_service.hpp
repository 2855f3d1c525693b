#pragma once
// The dialog service: the folder (or file) picker and message boxes, modal
// to the caller's window. A call is answered when the user closes the box;
// the main loop keeps serving other calls meanwhile.
#include <memory>

#include "core/file_scope.hpp"
#include "shell/app_handle.hpp"
#include "shell/host_service.hpp"

namespace kivrana {

// A folder the picker returns joins the file scope before the page hears of it.
HostService dialog_service(std::shared_ptr<const AppHandle> app, std::shared_ptr<FileScope> scope);

}  // namespace kivrana
