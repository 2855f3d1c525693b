#pragma once
// Origins of addresses, as "scheme://host[:port]".
#include <string>

namespace kivrana {

// The origin of an absolute address, or "" when it has no host.
std::string origin_of(const char* uri);

// The lower-cased scheme of an absolute address, or "".
std::string scheme_of(const char* uri);

}  // namespace kivrana
