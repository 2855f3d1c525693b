/*
 * Walks a TIFF block inside a larger head and keeps the bytes that its wanted fields take. The
 * first directory is read for its own fields and for the offsets of the Exif and GPS directories,
 * which are walked after it. Offsets count from the start of the block, so the same code serves a
 * block anywhere in the head. A part that cannot be read is skipped, and the walk goes on with the
 * next.
 */
#include "core/tiff_head.hpp"

#include <functional>

#include "core/maker_note_head.hpp"

namespace kivrana {

namespace {

constexpr uint16_t kExifIfd = 0x8769, kGpsIfd = 0x8825, kMakerNote = 0x927C;
constexpr uint32_t kAscii = 2;
constexpr int64_t kEntryBytes = 12;
constexpr int64_t kLargestNumber = 8;  // a rational
constexpr int64_t kDegreesBytes = 24;  // three rationals

bool is_ifd0_field(uint16_t tag) {
  return tag == 0x0100 || tag == 0x0101 || tag == 0x010F || tag == 0x0110 || tag == 0x0112 || tag == 0x0132 ||
         tag == 0x013B || tag == 0x8298;
}

bool is_exif_field(uint16_t tag) {
  return tag == 0x9003 || tag == 0x829A || tag == 0x829D || tag == 0x8827 || tag == 0x920A || tag == 0xA405 ||
         tag == 0xA002 || tag == 0xA003 || tag == 0xA434 || tag == 0xA430;
}

struct TiffBlock {
  HeadWalk& walk;
  int64_t start;
  bool le;

  // Visits (tag, entry position) of the directory at start + offset.
  void directory(std::optional<uint32_t> offset, const std::function<void(uint16_t, int64_t)>& visit) const {
    if (!offset || *offset == 0) return;
    const int64_t dir = start + *offset;
    const auto count = walk.u16(dir, le);
    if (!count) return;
    for (int64_t i = 0; i < *count; ++i) {
      const int64_t entry = dir + 2 + kEntryBytes * i;
      // A directory cut off by the end of the head still gives the entries before the cut.
      if (!walk.fits(entry, kEntryBytes)) return;
      walk.keep(entry, kEntryBytes);
      // Entries follow the 2-byte count: with the directory at 100, entry 0 lies at 102 and entry
      // 1 at 114.
      visit(walk.kept16(entry, le), entry);
    }
  }

  // The value of one field, as far as the reader reads it.
  void value(int64_t entry) const {
    const auto type = walk.u16(entry + 2, le);
    const auto count = walk.u32(entry + 4, le);
    if (!type || !count) return;
    const int64_t size = tiff_unit_size(*type) * *count;
    int64_t pos = entry + 8;
    // Values of up to 4 bytes sit in the entry itself: one 2-byte number does, while two 4-byte
    // numbers are reached through an offset.
    if (size > 4) {
      const auto offset = walk.u32(entry + 8, le);
      if (!offset) return;
      pos = start + *offset;
    }
    // The whole value must fit, yet at most 8 bytes are kept: of ten rationals, all 80 bytes must
    // be there and the first is kept.
    if (*type == kAscii) walk.keep_text(pos, *count);
    else if (walk.fits(pos, size)) walk.keep(pos, std::min(size, kLargestNumber));
  }

  // Three rationals can never fit in the entry, so its last 4 bytes are taken as an offset without
  // a look at type or count.
  void degrees(int64_t entry) const {
    const auto offset = walk.u32(entry + 8, le);
    if (offset) walk.keep(start + *offset, kDegreesBytes);
  }
};

}  // namespace

int64_t tiff_unit_size(uint32_t type) {
  // Indexed by the TIFF type: type 3 takes 2 bytes and type 5, a rational, takes 8.
  static constexpr int64_t kUnits[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type <= 12 ? kUnits[type] : 1;
}

void walk_tiff(HeadWalk& walk, int64_t start) {
  if (!walk.fits(start, 8)) return;
  // Any mark other than "II" is read as big-endian here.
  const TiffBlock tiff{walk, start, *walk.u16(start, false) == 0x4949};
  // Filled during the first walk and used after it, so the order of the two tags does not matter.
  // Left empty, they make directory return at once.
  std::optional<uint32_t> exif, gps;
  tiff.directory(walk.u32(start + 4, tiff.le), [&](uint16_t tag, int64_t entry) {
    if (tag == kExifIfd) exif = walk.u32(entry + 8, tiff.le);
    else if (tag == kGpsIfd) gps = walk.u32(entry + 8, tiff.le);
    else if (is_ifd0_field(tag)) tiff.value(entry);
  });
  tiff.directory(exif, [&](uint16_t tag, int64_t entry) {
    if (tag == kMakerNote) walk_maker_note(walk, entry, start, tiff.le);
    else if (is_exif_field(tag)) tiff.value(entry);
  });
  tiff.directory(gps, [&](uint16_t tag, int64_t entry) {
    // Tags 1 and 3 hold the N/S and E/W letters, 2 and 4 the latitude and longitude they belong
    // to.
    if (tag == 1 || tag == 3) tiff.value(entry);
    else if (tag == 2 || tag == 4) tiff.degrees(entry);
  });
}

}  // namespace kivrana
