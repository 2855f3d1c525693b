#pragma once
// The parts of a JPEG's head that the page's metadata reader looks at: the
// start marker, every segment header up to the scan, the frame header of
// SOF0/SOF2 and the APP1 segments (whole when they hold Exif). Packed so the
// page rebuilds the head with those bytes in place and zeros elsewhere.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kivrana {

// The head the page reads of a JPEG: its first 256 KiB.
constexpr size_t kJpegHeadBytes = 256 * 1024;

struct ByteRange {
  uint32_t offset;
  uint32_t length;
};

// Ascending, without overlaps, each inside the head.
std::vector<ByteRange> jpeg_metadata_ranges(std::span<const unsigned char> head);

// One file of a packed answer, little-endian: the head's length, the number
// of ranges, then each range's offset, length and bytes.
void append_packed_head(std::string& out, std::span<const unsigned char> head);

// A file that could not be read: a head length of 0xFFFFFFFF and nothing more.
void append_unreadable_head(std::string& out);

}  // namespace kivrana
