#pragma once
// Decodes standard Base64 (with padding), strictly: no whitespace or trailing bytes.
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace kivrana {

Result<std::string> decode_base64(std::string_view text);

}  // namespace kivrana
