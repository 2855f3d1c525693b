#include "core/maker_note_head.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "core/tiff_head.hpp"

namespace kivrana {

namespace {

constexpr int64_t kEntryBytes = 12;
constexpr int64_t kNoteHeadBytes = 32;      // signatures, byte orders and embedded headers
constexpr int64_t kLastDirectoryShift = 20;  // directories start up to this far into the note
constexpr int64_t kEmbeddedHeaderShifts[] = {0, 8, 10, 12, 14, 16, 18, 20};
constexpr uint32_t kMaxEntries = 400;
constexpr int64_t kMaxAfValues = 20000;
constexpr int kMaxHops = 4;                // directories linked after a first one
constexpr size_t kMaxDirectories = 1024;   // beyond this the walk gives up and the whole head is sent
constexpr uint16_t kCameraSettings = 0x2020;
constexpr int64_t kLengthWordBytes = 2;
constexpr uint32_t kMinFujifilmIfd = 8, kMaxFujifilmIfd = 4096;

int64_t value_unit(uint32_t type) {
  if (type == 13) return 4;  // a directory pointer
  return type >= 1 && type <= 12 ? tiff_unit_size(type) : 0;
}

// How much of an entry's value some maker's reader reads: owner, AF arrays
// and points, AF settings, lens type; of a few arrays only the first word,
// their own length, to tell the value base. 0 for values no reader reads.
int64_t value_read_bytes(uint16_t tag, uint32_t type, int64_t count) {
  const int64_t size = value_unit(type) * count;
  switch (tag) {
    case 0x0012: case 0x0026: case 0x003C: {  // Canon AF arrays: at most 20,000 16-bit values
      const int64_t values = type == 3 ? count : type == 1 || type == 7 ? count / 2 : 0;
      return values <= kMaxAfValues ? 2 * values : type == 3 ? kLengthWordBytes : 0;
    }
    case 0x0001: case 0x0004: case 0x0093: return kLengthWordBytes;  // Canon arrays' length words
    case 0x0009: return std::min<int64_t>(size, 128);               // Canon owner
    case 0x00B7: return std::min<int64_t>(size, 128);               // Nikon AFInfo2, fields up to byte 82
    case 0x1023: return std::min<int64_t>(size, 4);                 // Fujifilm focus pixel
    case 0x004D: return std::min<int64_t>(size, 16);                // Panasonic AF point position
    case 0x000E: return std::min<int64_t>(size, 16);                // Pentax AF point codes
    case 0x003F: return std::min<int64_t>(size, 4);                 // Pentax lens type
    case 0x0304: return std::min<int64_t>(size, 4);                 // OM System/Olympus AF areas
    case 0x0305: return std::min<int64_t>(size, 40);                // OM System/Olympus AF point
    case 0x201B: case 0x201C: case 0x2021: return std::min<int64_t>(size, 4);  // Sony AF settings
    case 0x2027: return std::min<int64_t>(size, 8);                 // Sony focus location
    case 0x2037: return std::min<int64_t>(size, 6);                 // Sony focus frame
    default: return 0;
  }
}

class NoteWalk {
 public:
  NoteWalk(HeadWalk& walk, std::vector<int64_t> bases) : walk_(walk), bases_(std::move(bases)) {}

  void add_base(int64_t base) {
    if (std::find(bases_.begin(), bases_.end(), base) == bases_.end()) bases_.push_back(base);
  }

  // A reading of the note: the directory at pos in one byte order, its values
  // at every base, the directories linked after it and its settings directory.
  void reading(int64_t pos, bool le) {
    directory(pos, le, [&](uint16_t tag, uint32_t offset) {
      if (tag != kCameraSettings) return;
      for (const int64_t base : std::vector<int64_t>(bases_)) settings(base + offset, le);
    });
    for (int hop = 0; hop < kMaxHops && !links_.empty(); ++hop) {
      const auto next = std::move(links_);
      for (const auto& [offset, order] : next)
        for (const int64_t base : std::vector<int64_t>(bases_)) directory(base + offset, order, nullptr);
    }
  }

 private:
  using TagVisit = std::function<void(uint16_t tag, uint32_t offset)>;

  // The directory at pos: its entries and their values; the link after it is
  // queued for the next hop.
  void directory(int64_t pos, bool le, const TagVisit& visit, std::optional<int64_t> own_base = std::nullopt) {
    if (!seen_.insert({pos, le}).second) return;
    if (seen_.size() > kMaxDirectories) return walk_.keep_all();
    const auto count = walk_.u16(pos, le);
    if (!count || *count < 1 || *count > kMaxEntries) return;
    for (int64_t i = 0; i < *count; ++i) {
      const int64_t entry = pos + 2 + kEntryBytes * i;
      if (!walk_.fits(entry, kEntryBytes)) break;
      walk_.keep(entry, kEntryBytes);
      const uint16_t tag = walk_.kept16(entry, le);
      const uint16_t type = walk_.kept16(entry + 2, le);
      const uint32_t units = walk_.kept32(entry + 4, le);
      const uint32_t offset = walk_.kept32(entry + 8, le);
      const int64_t read = value_read_bytes(tag, type, units);
      if (value_unit(type) * units > 4) {
        for (const int64_t base : bases_) walk_.keep(base + offset, read);
        if (own_base) walk_.keep(*own_base + offset, read);
      }
      if (visit) visit(tag, offset);
    }
    const auto next = walk_.u32(pos + 2 + kEntryBytes * *count, le);
    if (next && *next != 0) links_.emplace_back(*next, le);
  }

  // A settings directory (OM System/Olympus), whose values may also count from its own start.
  void settings(int64_t pos, bool le) { directory(pos, le, nullptr, pos); }

  HeadWalk& walk_;
  std::vector<int64_t> bases_;
  std::set<std::tuple<int64_t, bool>> seen_;
  std::vector<std::pair<uint32_t, bool>> links_;
};

// A note's own TIFF header at at: its byte order and first directory.
std::optional<std::pair<int64_t, bool>> embedded_header(HeadWalk& walk, int64_t at) {
  const auto order = walk.u16(at, false);
  if (order != 0x4949 && order != 0x4D4D) return std::nullopt;
  const bool le = order == 0x4949;
  if (walk.u16(at + 2, le) != 42) return std::nullopt;
  const auto first = walk.u32(at + 4, le);
  if (!first) return std::nullopt;
  return std::pair{at + *first, le};
}

// A moved note ends with a TIFF signature and the offset it was written at.
std::optional<int64_t> footer_base(HeadWalk& walk, int64_t note, uint32_t count) {
  const int64_t at = note + count - 8;
  if (count < 16 || !walk.fits(at, 8)) return std::nullopt;
  const auto order = walk.u16(at, false);
  if (order != 0x4949 && order != 0x4D4D) return std::nullopt;
  const bool le = order == 0x4949;
  if (walk.u16(at + 2, le) != 42) return std::nullopt;
  return note - static_cast<int64_t>(*walk.u32(at + 4, le));
}

}  // namespace

void walk_maker_note(HeadWalk& walk, int64_t entry, int64_t tiff_start, bool le) {
  const auto count = walk.u32(entry + 4, le);
  if (!count) return;
  const int64_t note = *count <= 4 ? entry + 8 : tiff_start + *walk.u32(entry + 8, le);
  walk.keep(note, kNoteHeadBytes);

  NoteWalk notes(walk, {note, tiff_start});
  if (const auto base = footer_base(walk, note, *count)) notes.add_base(*base);
  std::vector<std::pair<int64_t, bool>> starts;
  for (const int64_t shift : kEmbeddedHeaderShifts) {
    if (const auto header = embedded_header(walk, note + shift)) {
      notes.add_base(note + shift);
      starts.push_back(*header);
    }
  }
  for (const bool order : {true, false}) {
    const auto fujifilm = walk.u32(note + 8, order);
    if (fujifilm && *fujifilm >= kMinFujifilmIfd && *fujifilm <= kMaxFujifilmIfd) starts.emplace_back(note + *fujifilm, order);
    for (int64_t shift = 0; shift <= kLastDirectoryShift; ++shift) starts.emplace_back(note + shift, order);
  }
  for (const auto& [pos, order] : starts) notes.reading(pos, order);
}

}  // namespace kivrana
