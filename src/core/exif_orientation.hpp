#pragma once
// The orientation tag of a JPEG file, as a web engine reads it to show the
// picture upright.
#include <cstdint>
#include <span>

namespace kivrana {

// Tag 0x0112 of IFD0 in the first Exif APP1 segment before the scan data:
// 1 to 8, or 1 when the file has none or it is unreadable or out of range.
int read_exif_orientation(std::span<const uint8_t> jpeg);

}  // namespace kivrana
