#include "core/embedded_jpegs.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kivrana {

namespace {

constexpr size_t kMinSegmentBytes = 1024;
constexpr size_t kMaxSegments = 64;
constexpr size_t kEndWindowBytes = 16 * 1024 * 1024;
constexpr size_t kSearchBytesPerFileByte = 4;
constexpr size_t kTriedSegments = 6;
constexpr size_t kNotFound = SIZE_MAX;

// The next FF at or after from, before limit; limit when there is none.
size_t next_ff(std::span<const unsigned char> bytes, size_t from, size_t limit) {
  if (from >= limit) return limit;
  const void* hit = std::memchr(bytes.data() + from, 0xFF, limit - from);
  return hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes.data()) : limit;
}

// The position just after the FF D9 closing the JPEG at start, or kNotFound
// before limit (at most the size less one, so the byte after an FF is there).
// Nested starts raise the depth: a thumbnail in the preview's APP1 does not close it.
size_t end_of_jpeg(std::span<const unsigned char> bytes, size_t start, size_t limit) {
  int depth = 1;
  for (size_t j = next_ff(bytes, start + 2, limit); j < limit; j = next_ff(bytes, j, limit)) {
    if (bytes[j + 1] == 0xD8) {
      ++depth;
      j += 2;
    } else if (bytes[j + 1] == 0xD9) {
      j += 2;
      if (--depth == 0) return j;
    } else {
      ++j;
    }
  }
  return kNotFound;
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

std::vector<JpegSegment> scan_embedded_jpegs(std::span<const unsigned char> bytes) {
  const size_t n = bytes.size();
  std::vector<JpegSegment> segments;
  size_t budget = kSearchBytesPerFileByte * n;
  for (size_t i = next_ff(bytes, 0, n); i + 3 < n && segments.size() < kMaxSegments && budget > 0;
       i = next_ff(bytes, i, n)) {
    if (bytes[i + 1] != 0xD8 || bytes[i + 2] != 0xFF) {
      ++i;
      continue;
    }
    const size_t limit = std::min({n - 1, i + kEndWindowBytes, i + 2 + budget});
    const size_t end = end_of_jpeg(bytes, i, limit);
    budget -= std::min(budget, (end == kNotFound ? limit : end) - i);
    if (end != kNotFound && end - i >= kMinSegmentBytes) segments.push_back({i, end});
    i += 2;  // inside the candidate, so nested JPEGs are found too
  }
  return segments;
}

std::vector<JpegSegment> preview_candidates(std::vector<JpegSegment> segments) {
  std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  if (segments.size() > kTriedSegments + 1) segments.erase(segments.begin() + kTriedSegments, segments.end() - 1);
  return segments;
}

std::string pack_preview_candidates(std::span<const unsigned char> bytes, const std::vector<JpegSegment>& candidates) {
  std::string out;
  put32(out, static_cast<uint32_t>(candidates.size()));
  for (const JpegSegment& segment : candidates) {
    put32(out, static_cast<uint32_t>(segment.size()));
    out.append(reinterpret_cast<const char*>(bytes.data()) + segment.start, segment.size());
  }
  return out;
}

}  // namespace kivrana
