/*
 * Finds the TIFF and JPEG blocks in the head of a RAW file and hands each to its own walker. Two
 * fixed places come first, the RAF header and a TIFF block at 0; then the whole head is searched
 * for signatures. All of it works on the one HeadWalk passed through, and a block found both ways
 * is walked twice.
 */
#include "core/raw_head.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/jpeg_head.hpp"
#include "core/tiff_head.hpp"

namespace kivrana {

namespace {

constexpr int64_t kRafJpegOffset = 84, kRafTiffOffset = 92, kRafMinBytes = 101;

// Calls visit(p) for each p in [from, before) where the head holds prefix.
template <class Visit>
void each_start(std::span<const unsigned char> head, int64_t from, int64_t before, std::string_view prefix, Visit visit) {
  // One past the last p where the prefix still fits: a head of 10 bytes and a prefix of 4 give 7,
  // so p ends at 6. A head shorter than the prefix gives 0 or less, and the loop does not run.
  const int64_t last = std::min(before, static_cast<int64_t>(head.size()) - static_cast<int64_t>(prefix.size()) + 1);
  for (int64_t p = from; p < last;) {
    const void* hit = std::memchr(head.data() + p, static_cast<unsigned char>(prefix[0]), static_cast<size_t>(last - p));
    if (!hit) return;
    p = static_cast<const unsigned char*>(hit) - head.data();
    if (std::memcmp(head.data() + p, prefix.data(), prefix.size()) == 0) visit(p);
    ++p;
  }
}

void try_tiff(HeadWalk& walk, int64_t pos) {
  if (!walk.fits(pos, 8)) return;
  // Both bytes of a valid mark are equal ("II" or "MM"), so it reads the same in either byte
  // order.
  const uint16_t order = *walk.u16(pos, false);
  if (order == 0x4949 || order == 0x4D4D) walk_tiff(walk, pos);
}

void try_raf(HeadWalk& walk) {
  static constexpr char kRaf[] = {'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M'};
  // The size test comes first, so the 4-byte reads at 84 and 92 below lie inside the head.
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
  const auto tiff_at = [&](int64_t p) {
    walk.keep(p, 4);
    try_tiff(walk, p);
  };
  // The page's search: TIFF signatures from 1 while 8 bytes follow, JPEG ones from 0 while 4 do.
  each_start(bytes, 1, len - 8, std::string_view("II*\0", 4), tiff_at);
  each_start(bytes, 1, len - 8, std::string_view("MM\0*", 4), tiff_at);
  each_start(bytes, 0, len - 4, "\xFF\xD8\xFF", [&](int64_t p) {
    // The search ends before len - 4, so the byte at p + 3 exists.
    if (bytes[p + 3] != 0xE1 && bytes[p + 3] != 0xE0) return;
    walk.keep(p, 4);
    walk_jpeg(walk, p);
  });
}

}  // namespace kivrana
