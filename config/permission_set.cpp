#include "config/permission_set.hpp"

#include <initializer_list>
#include <string>

#include "config/app_page.hpp"

namespace kivrana {
namespace {

struct ServiceGrants {
  const char* service;
  std::initializer_list<const char*> operations;
};

// First the operations the page calls, then the rest of each service's
// read-only default set. Dialog "message" also serves the yes/no and
// confirmation boxes; "saveText" writes only where the user chose in its
// dialog. The file-system operations are further limited, at run time, to the
// folders the user opened (FileScope), as are the image and metadata services'
// files; the opener to web addresses.
const ServiceGrants GRANTS[] = {
    {"app", {"getVersion", "getName", "getIdentifier", "getBundleType", "getFrameworkVersion", "registerListener",
             "removeListener", "supportsMultipleWindows"}},
    {"event", {"listen", "unlisten", "emit", "emitTo"}},
    {"window", {"current", "setDecorations", "outerPosition", "scaleFactor", "setPosition", "minimize",
                "toggleMaximize", "close", "destroy", "onCloseRequested", "center", "setFocus", "setSize",
                "startDragging", "innerPosition", "innerSize", "outerSize", "currentMonitor", "primaryMonitor",
                "availableMonitors", "cursorPosition", "isDecorated", "isFocused", "isMaximized", "isMinimized",
                "isResizable", "isVisible", "title", "theme"}},
    {"dialog", {"open", "message", "saveText"}},
    {"fs", {"readDir", "readFile", "exists", "readTextFile", "writeTextFile", "mkdir", "copyFile", "remove", "open",
            "stat", "write", "writeFile", "realPath"}},
    {"image", {"render", "renderBytes", "keep"}},
    {"metadata", {"jpegHeads", "rawHeads", "cr3Heads", "rawPreview"}},
    {"opener", {"openUrl"}},
    {"process", {"relaunch"}},
    {"updater", {"check", "downloadAndInstall", "download", "install"}},
};

}  // namespace

PermissionSet build_permission_set() {
  const CommandGrant main_page{std::string(PAGE_ORIGIN), {std::string(MAIN_WINDOW_LABEL)}};
  PermissionSet set;
  for (const auto& service : GRANTS)
    for (const char* operation : service.operations) set.allowed[{service.service, operation}] = {main_page};
  set.opener_urls.schemes = {"http", "https"};
  return set;
}

}  // namespace kivrana
