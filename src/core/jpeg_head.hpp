#pragma once
// The bytes of a JPEG's head that the page's metadata reader uses: the start
// marker, every segment header up to the scan, the frame header of SOF0/SOF2
// and, for each APP1 "Exif" segment, the TIFF block it holds (whose offsets
// may point past the segment, as the page reads them).
#include <cstddef>
#include <cstdint>

#include "core/head_walk.hpp"

namespace kivrana {

// The head the page reads of a JPEG: its first 256 KiB.
constexpr size_t kJpegHeadBytes = 256 * 1024;

// Walks the JPEG that starts at start (also one embedded in a RAW file's head).
void walk_jpeg(HeadWalk& walk, int64_t start);

}  // namespace kivrana
