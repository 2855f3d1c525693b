#include "core/raw_head.hpp"

#include <cstring>

#include "core/jpeg_head.hpp"
#include "core/tiff_head.hpp"

namespace kivrana {

namespace {

constexpr int64_t kRafJpegOffset = 84, kRafTiffOffset = 92, kRafMinBytes = 101;

bool tiff_signature(const unsigned char* p) {
  return std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0;
}

bool jpeg_signature(const unsigned char* p) {
  return p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF && (p[3] == 0xE1 || p[3] == 0xE0);
}

void try_tiff(HeadWalk& walk, int64_t pos) {
  if (!walk.fits(pos, 8)) return;
  const uint16_t order = *walk.u16(pos, false);
  if (order == 0x4949 || order == 0x4D4D) walk_tiff(walk, pos);
}

void try_raf(HeadWalk& walk) {
  static constexpr char kRaf[] = {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M'};
  if (walk.size() < kRafMinBytes || !walk.equals(0, kRaf)) return;
  walk_jpeg(walk, *walk.u32(kRafJpegOffset, false));
  try_tiff(walk, *walk.u32(kRafTiffOffset, false));
}

}  // namespace

void walk_raw(HeadWalk& walk) {
  const auto bytes = walk.bytes();
  const int64_t len = walk.size();
  try_raf(walk);
  try_tiff(walk, 0);
  for (int64_t p = 1; p + 8 < len; ++p) {
    if (!tiff_signature(bytes.data() + p)) continue;
    walk.keep(p, 4);
    try_tiff(walk, p);
  }
  for (int64_t p = 0; p + 4 < len; ++p) {
    if (!jpeg_signature(bytes.data() + p)) continue;
    walk.keep(p, 4);
    walk_jpeg(walk, p);
  }
}

}  // namespace kivrana
