#pragma once
// The origin of an address, as "scheme://host[:port]".
#include <string>

namespace kivrana {

// The origin of an absolute address, or "" when it has no host.
std::string origin_of(const char* uri);

}  // namespace kivrana
