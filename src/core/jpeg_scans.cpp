#include "core/jpeg_scans.hpp"

#include <array>
#include <optional>
#include <vector>

namespace kivrana {
namespace {

// Segment layout after the two marker bytes: a big-endian length that counts
// itself, then the payload.
//   SOFn: precision, height(2), width(2), Nf, then Nf x {id, sampling, table}
//   SOS:  Ns, Ns x {id, tables}, Ss, Se, Ah<<4 | Al; entropy-coded data follows
constexpr uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, TEM = 0x01;
constexpr int kCoefficients = 64;

bool is_frame_marker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool is_progressive_frame(uint8_t m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }
bool is_restart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// Which coefficient bits each component has had: -1 before its first scan.
struct Progression {
  std::vector<uint8_t> ids;
  std::vector<std::array<int, kCoefficients>> bits;
};

Error out_of_sequence() { return Error{"not a readable JPEG image: its progressive scans are out of sequence"}; }

Status check_scan(Progression& progression, std::span<const uint8_t> scan) {
  if (scan.empty()) return ok_status();
  const std::size_t count = scan[0];
  if (scan.size() < 1 + 2 * count + 3) return ok_status();
  const int ss = scan[1 + 2 * count], se = scan[2 + 2 * count];
  const int ah = scan[3 + 2 * count] >> 4, al = scan[3 + 2 * count] & 0x0F;
  if (ss > se || se >= kCoefficients) return out_of_sequence();
  for (std::size_t c = 0; c < count; ++c) {
    const uint8_t id = scan[1 + 2 * c];
    std::size_t index = 0;
    while (index < progression.ids.size() && progression.ids[index] != id) ++index;
    if (index == progression.ids.size()) return ok_status();  // no such component: the decoder fails on it
    auto& bits = progression.bits[index];
    if (ss != 0 && bits[0] < 0) return out_of_sequence();
    for (int k = ss; k <= se; ++k) {
      if (ah != (bits[k] < 0 ? 0 : bits[k])) return out_of_sequence();
      bits[k] = al;
    }
  }
  return ok_status();
}

// The position after the entropy-coded data starting at `at`: the next marker
// that is neither a stuffed zero nor a restart.
std::size_t skip_entropy_data(std::span<const uint8_t> jpeg, std::size_t at) {
  for (; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] != 0xFF) continue;
    const uint8_t next = jpeg[at + 1];
    if (next != 0x00 && next != 0xFF && !is_restart(next)) return at;
  }
  return jpeg.size();
}

}  // namespace

Status check_scan_progression(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != SOI) return ok_status();
  std::optional<Progression> progression;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return ok_status();
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    if (marker == EOI) return ok_status();
    if (marker == TEM || is_restart(marker)) {
      at += 2;
      continue;
    }
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (length < 2 || at + 2 + length > jpeg.size()) return ok_status();
    const auto payload = jpeg.subspan(at + 4, length - 2);
    // A sequential frame has no progression to check: its scans need not be walked.
    if (is_frame_marker(marker) && !is_progressive_frame(marker)) return ok_status();
    if (is_frame_marker(marker) && payload.size() >= 6) {
      Progression frame;
      const std::size_t components = payload[5];
      for (std::size_t c = 0; c < components && 6 + 3 * c < payload.size(); ++c) {
        frame.ids.push_back(payload[6 + 3 * c]);
        frame.bits.emplace_back().fill(-1);
      }
      progression = std::move(frame);
    }
    at += 2 + length;
    if (marker == SOS) {
      if (progression)
        if (Status scan = check_scan(*progression, payload); !scan) return scan;
      at = skip_entropy_data(jpeg, at);
    }
  }
  return ok_status();
}

}  // namespace kivrana
