#include "core/jpeg_head.hpp"

#include "core/tiff_head.hpp"

namespace kivrana {

namespace {

constexpr uint16_t kSof0 = 0xFFC0, kSof2 = 0xFFC2, kApp1 = 0xFFE1, kSos = 0xFFDA;
constexpr uint32_t kExif = 0x45786966;
constexpr int64_t kFrameHeaderBytes = 9;  // marker, length, precision, height, width
constexpr int64_t kExifTiffStart = 10;    // marker, length, "Exif\0\0"

}  // namespace

// Walks the segments as the page's reader does and stops where it stops.
void walk_jpeg(HeadWalk& walk, int64_t start) {
  const int64_t len = walk.size();
  if (walk.u16(start, false) != 0xFFD8 || !walk.fits(start, 4)) return;
  for (int64_t p = start + 2; p + 4 < len;) {
    const uint16_t marker = *walk.u16(p, false);
    if ((marker >> 8) != 0xFF) break;
    const uint16_t length = *walk.u16(p + 2, false);
    if (length < 2) break;
    if ((marker == kSof0 || marker == kSof2) && walk.fits(p, kFrameHeaderBytes)) {
      walk.keep(p, kFrameHeaderBytes);
    } else if (marker == kApp1 && walk.fits(p, 8) && walk.u32(p + 4, false) == kExif) {
      walk_tiff(walk, p + kExifTiffStart);
    } else if (marker == kSos) {
      break;
    }
    p += 2 + length;
  }
}

}  // namespace kivrana
