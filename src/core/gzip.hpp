#pragma once
// Gzip data: recognised by its magic bytes, unpacked up to a cap.
#include <cstdint>
#include <span>
#include <string>

#include "core/result.hpp"

namespace kivrana {

bool is_gzip(std::span<const unsigned char> bytes);

// One gzip member, with nothing after it; fails beyond `max_bytes` of output.
Result<std::string> gunzip(std::span<const unsigned char> bytes, std::uint64_t max_bytes);

}  // namespace kivrana
