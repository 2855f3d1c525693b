#pragma once
// The core of the page's global host interface, __HOST__.
#include <string>

namespace kivrana {

// Defines __HOST__ with core.invoke (a promise over a POST to the host's
// endpoint), event.listen, __emit for events sent by the host, and the
// framework's own members: app, dpi and window.
std::string core_host_script();

}  // namespace kivrana
