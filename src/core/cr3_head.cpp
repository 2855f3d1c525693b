/*
 * Finds the metadata blocks in the head of a CR3 file and has the HeadWalk keep the bytes a reader
 * will need. walk_cr3 first follows the box structure and falls back to a plain signature search
 * if CMT3 wasn't found. Each block found is then read as a small TIFF file of its own. Sizes and
 * offsets come from the file, so they are checked against limits before they are followed.
 */
#include "core/cr3_head.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <string_view>

#include "core/tiff_head.hpp"

namespace kivrana {

namespace {

struct Payload {
  int64_t start;
  int64_t end;
};

// CMT1 (IFD0), CMT2 (Exif), CMT3 (the maker note), CMT4 (GPS).
using CmtBoxes = std::array<std::optional<Payload>, 4>;

constexpr int kMaxDepth = 4;
constexpr int64_t kUuidBytes = 16;
constexpr uint32_t kMaxEntries = 400;
constexpr int kMaxDirectories = 4;
constexpr int64_t kEntryBytes = 12;
constexpr int64_t kMaxValueBytes = 40000;  // the longest value a reader reads (20,000 AF values)
constexpr uint32_t kAscii = 2;
constexpr uint16_t kExifIfd = 0x8769, kGpsIfd = 0x8825;

// The view points into the walk's bytes, so no copy is made.
std::string_view type_at(HeadWalk& walk, int64_t pos) {
  walk.keep(pos, 4);
  return {reinterpret_cast<const char*>(walk.bytes().data() + pos), 4};
}

int cmt_index(std::string_view type) {
  if (type.size() != 4 || type.substr(0, 3) != "CMT" || type[3] < '1' || type[3] > '4') return -1;
  return type[3] - '1';
}

bool is_container(std::string_view type) {
  return type == "moov" || type == "trak" || type == "mdia" || type == "minf";
}

// Goes through sibling boxes, descending into containers. A malformed size ends this level but
// keeps what was already found; the first box of each CMT type wins.
void walk_boxes(HeadWalk& walk, int64_t start, int64_t end, int depth, CmtBoxes& boxes) {
  for (int64_t p = start; p + 8 <= end;) {
    int64_t size = *walk.u32(p, false);
    const std::string_view type = type_at(walk, p + 4);
    int64_t header = 8;
    // Size 1 means a 64-bit size follows the type. Only values whose upper half is zero are
    // accepted, and the header grows to 16 bytes.
    if (size == 1) {
      if (p + 16 > walk.size() || walk.u32(p + 8, false) != 0u) return;
      size = *walk.u32(p + 12, false);
      header = 16;
    } else if (size == 0) {
      // Size 0 means the box reaches to the end of its parent.
      size = end - p;
    }
    // A size below the header would stall or misalign the loop. An overrun of up to 8 bytes is
    // tolerated, and the payload is cut at the parent's end.
    if (size < header || p + size > end + 8) return;
    const Payload payload{p + header, std::min(end, p + size)};
    if (const int cmt = cmt_index(type); cmt >= 0) {
      if (!boxes[cmt]) boxes[cmt] = payload;
    } else if (depth < kMaxDepth) {
      if (is_container(type)) walk_boxes(walk, payload.start, payload.end, depth + 1, boxes);
      else if (type == "uuid") walk_boxes(walk, payload.start + kUuidBytes, payload.end, depth + 1, boxes);
    }
    p += size;
  }
}

// A CMT name anywhere in the head, with the box size in the four bytes before it.
void scan_cmt_signatures(HeadWalk& walk, CmtBoxes& boxes) {
  const auto bytes = walk.bytes();
  // Starts at 4 because the size precedes the name. A name at 104 with size 300 gives the box 100
  // to 400 and the payload 108 to 400.
  for (int64_t pos = 4; pos + 8 < walk.size(); ++pos) {
    if (std::memcmp(bytes.data() + pos, "CMT", 3) != 0) continue;
    const int cmt = cmt_index(type_at(walk, pos));
    if (cmt < 0 || boxes[cmt]) continue;
    const int64_t box = pos - 4;
    const int64_t size = *walk.u32(box, false);
    if (size >= 8 && box + size <= walk.size()) boxes[cmt] = Payload{pos + 4, box + size};
  }
}

// The TIFF block of a CMT box: its first directory and the Exif and GPS
// directories it points to, with every entry's value.
void walk_cmt_block(HeadWalk& walk, Payload box) {
  if (box.end - box.start < 8 || !walk.fits(box.start, 8)) return;
  // Both bytes of either mark are equal, so the order used to read it doesn't matter.
  const uint16_t order = *walk.u16(box.start, false);
  if (order != 0x4949 && order != 0x4D4D) return;
  const bool le = order == 0x4949;
  if (walk.u16(box.start + 2, le) != 42) return;
  std::deque<uint32_t> queue{*walk.u32(box.start + 4, le)};
  std::set<uint32_t> seen;
  for (int taken = 0; taken < kMaxDirectories && !queue.empty(); ++taken) {
    const uint32_t offset = queue.front();
    queue.pop_front();
    // Directories that point back to one already visited would otherwise be walked again. Skipped
    // offsets still count towards kMaxDirectories.
    if (offset == 0 || !seen.insert(offset).second) continue;
    const int64_t dir = box.start + offset;
    const auto count = walk.u16(dir, le);
    if (!count || *count > kMaxEntries) continue;
    for (int64_t i = 0; i < *count; ++i) {
      const int64_t entry = dir + 2 + kEntryBytes * i;
      if (!walk.fits(entry, kEntryBytes)) break;
      // Kept before the kept16 and kept32 reads below.
      walk.keep(entry, kEntryBytes);
      const uint16_t tag = walk.kept16(entry, le);
      const uint16_t type = walk.kept16(entry + 2, le);
      const uint32_t n = walk.kept32(entry + 4, le);
      const uint32_t raw = walk.kept32(entry + 8, le);
      const int64_t size = tiff_unit_size(type) * n;
      // Values of up to 4 bytes sit in the entry itself; longer ones lie at an offset from the
      // block's start, not the file's. Two SHORTs fit inline, six take 12 bytes elsewhere.
      const int64_t at = size <= 4 ? entry + 8 : box.start + raw;
      if (type == kAscii) walk.keep_text(at, n);
      else walk.keep(at, std::min(size, kMaxValueBytes));
      if ((tag == kExifIfd || tag == kGpsIfd) && type == 4 && raw != 0) queue.push_back(raw);
    }
  }
}

}  // namespace

void walk_cr3(HeadWalk& walk) {
  CmtBoxes boxes;
  walk_boxes(walk, 0, walk.size(), 0, boxes);
  if (!boxes[2]) scan_cmt_signatures(walk, boxes);
  for (const auto& box : boxes)
    if (box) walk_cmt_block(walk, *box);
}

}  // namespace kivrana
