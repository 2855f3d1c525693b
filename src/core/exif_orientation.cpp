#include "core/exif_orientation.hpp"

#include <cstddef>
#include <cstring>

namespace kivrana {
namespace {

// JPEG: FF D8, then segments FF <marker> <length: u16 BE, counting itself>
// <payload>, until FF DA starts the entropy-coded scan.
// Exif APP1 payload: "Exif\0\0", then a TIFF block:
//   +0 "II" | "MM", +2 42, +4 offset of IFD0 (u32), all relative to the block;
//   IFD: count (u16), count x 12-byte entries {tag u16, type u16, count u32,
//   value or offset u32}, a SHORT value in the entry's first two value bytes.
constexpr uint16_t ORIENTATION_TAG = 0x0112;
constexpr uint16_t TYPE_SHORT = 3;
constexpr uint8_t EXIF_SIGNATURE[] = {'E', 'x', 'i', 'f', 0, 0};

class TiffView {
 public:
  TiffView(std::span<const uint8_t> bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}
  bool has(std::size_t offset, std::size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
  uint16_t u16(std::size_t at) const {
    return big_endian_ ? static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1])
                       : static_cast<uint16_t>(bytes_[at + 1] << 8 | bytes_[at]);
  }
  uint32_t u32(std::size_t at) const {
    const uint32_t hi = u16(at), lo = u16(at + 2);
    return big_endian_ ? (hi << 16 | lo) : (lo << 16 | hi);
  }

 private:
  std::span<const uint8_t> bytes_;
  bool big_endian_;
};

int orientation_in_tiff(std::span<const uint8_t> tiff) {
  if (tiff.size() < 8) return 1;
  bool big_endian;
  if (tiff[0] == 'M' && tiff[1] == 'M') big_endian = true;
  else if (tiff[0] == 'I' && tiff[1] == 'I') big_endian = false;
  else return 1;
  const TiffView view(tiff, big_endian);
  if (view.u16(2) != 42) return 1;
  const std::size_t ifd = view.u32(4);
  if (!view.has(ifd, 2)) return 1;
  const std::size_t count = view.u16(ifd);
  if (!view.has(ifd + 2, count * 12)) return 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * 12;
    if (view.u16(entry) != ORIENTATION_TAG) continue;
    if (view.u16(entry + 2) != TYPE_SHORT || view.u32(entry + 4) != 1) return 1;
    const int value = view.u16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

bool standalone_marker(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

int read_exif_orientation(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  std::size_t pos = 2;
  while (pos + 1 < jpeg.size()) {
    if (jpeg[pos] != 0xFF) return 1;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++pos;
      continue;
    }
    if (standalone_marker(marker)) {
      pos += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9 || pos + 4 > jpeg.size()) return 1;
    const std::size_t length = static_cast<std::size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) return 1;
    const auto payload = jpeg.subspan(pos + 4, length - 2);
    if (marker == 0xE1 && payload.size() >= sizeof EXIF_SIGNATURE &&
        std::memcmp(payload.data(), EXIF_SIGNATURE, sizeof EXIF_SIGNATURE) == 0) {
      return orientation_in_tiff(payload.subspan(sizeof EXIF_SIGNATURE));
    }
    pos += 2 + length;
  }
  return 1;
}

}  // namespace kivrana
