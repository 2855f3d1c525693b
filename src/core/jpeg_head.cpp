#include "core/jpeg_head.hpp"

#include <algorithm>

namespace kivrana {

namespace {

constexpr uint32_t kUnreadable = 0xFFFFFFFFu;
constexpr uint16_t kSof0 = 0xFFC0, kSof2 = 0xFFC2, kApp1 = 0xFFE1, kSos = 0xFFDA;
constexpr size_t kFrameHeaderBytes = 9;  // marker, length, precision, height, width
constexpr size_t kApp1IdBytes = 8;       // marker, length, "Exif"

uint16_t be16(std::span<const unsigned char> b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

bool is_exif(std::span<const unsigned char> b, size_t at) {
  return at + kApp1IdBytes <= b.size() && b[at + 4] == 'E' && b[at + 5] == 'x' && b[at + 6] == 'i' && b[at + 7] == 'f';
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Sorted and joined where they touch or overlap.
std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](ByteRange a, ByteRange b) { return a.offset < b.offset; });
  std::vector<ByteRange> out;
  for (const ByteRange r : ranges) {
    if (!out.empty() && r.offset <= out.back().offset + out.back().length) {
      const uint32_t end = std::max(out.back().offset + out.back().length, r.offset + r.length);
      out.back().length = end - out.back().offset;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace

// Walks the segments as the page's reader does and stops where it stops.
std::vector<ByteRange> jpeg_metadata_ranges(std::span<const unsigned char> head) {
  const size_t len = head.size();
  std::vector<ByteRange> ranges;
  auto take = [&](size_t at, size_t n) {
    const size_t end = std::min(len, at + n);
    if (at < end) ranges.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(end - at)});
  };
  take(0, 2);
  if (len < 4 || head[0] != 0xFF || head[1] != 0xD8) return merged(ranges);
  for (size_t p = 2; p + 4 < len;) {
    take(p, 4);
    const uint16_t marker = be16(head, p);
    if ((marker >> 8) != 0xFF) break;
    const size_t length = be16(head, p + 2);
    if (length < 2) break;
    if (marker == kSof0 || marker == kSof2) {
      take(p, kFrameHeaderBytes);
    } else if (marker == kApp1) {
      take(p, is_exif(head, p) ? 2 + length : kApp1IdBytes);
    } else if (marker == kSos) {
      break;
    }
    p += 2 + length;
  }
  return merged(ranges);
}

void append_packed_head(std::string& out, std::span<const unsigned char> head) {
  const auto ranges = jpeg_metadata_ranges(head);
  put32(out, static_cast<uint32_t>(head.size()));
  put32(out, static_cast<uint32_t>(ranges.size()));
  for (const ByteRange r : ranges) {
    put32(out, r.offset);
    put32(out, r.length);
    out.append(reinterpret_cast<const char*>(head.data()) + r.offset, r.length);
  }
}

void append_unreadable_head(std::string& out) { put32(out, kUnreadable); }

}  // namespace kivrana
