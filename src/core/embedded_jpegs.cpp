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

constexpr size_t kWindowBytes = 2 * kEndWindowBytes;
// What a start needs present: its look-ahead and the byte after the last FF examined.
constexpr size_t kStartNeeds = kEndWindowBytes + 2;

// The part of the searched bytes at hand, addressed by file position.
class Window {
 public:
  Window(size_t length, const ReadRange& read) : length_(length), read_(read) {}

  size_t length() const { return length_; }
  size_t end() const { return base_ + bytes_.size(); }
  unsigned char at(size_t p) const { return bytes_[p - base_]; }

  // Makes [from, from + kStartNeeds) present, as far as the bytes go.
  Status hold(size_t from) {
    if (from >= length_ || (from >= base_ && std::min(length_, from + kStartNeeds) <= end())) return ok_status();
    auto bytes = read_(from, std::min(kWindowBytes, length_ - from));
    if (!bytes) return bytes.failure();
    base_ = from;
    bytes_ = std::move(*bytes);
    if (end() < std::min(length_, from + kWindowBytes)) length_ = end();  // the file shrank meanwhile
    return ok_status();
  }

  // The next FF at or after from, before limit (within the window); limit when there is none.
  size_t next_ff(size_t from, size_t limit) const {
    if (from >= limit) return limit;
    const void* hit = std::memchr(bytes_.data() + (from - base_), 0xFF, limit - from);
    return hit ? base_ + static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes_.data()) : limit;
  }

 private:
  size_t length_;
  const ReadRange& read_;
  size_t base_ = 0;
  std::vector<unsigned char> bytes_;
};

// The position just after the FF D9 closing the JPEG at start, or kNotFound
// before limit (at most the length less one, so the byte after an FF is there).
// Nested starts raise the depth: a thumbnail in the preview's APP1 does not close it.
size_t end_of_jpeg(const Window& bytes, size_t start, size_t limit) {
  int depth = 1;
  for (size_t j = bytes.next_ff(start + 2, limit); j < limit; j = bytes.next_ff(j, limit)) {
    if (bytes.at(j + 1) == 0xD8) {
      ++depth;
      j += 2;
    } else if (bytes.at(j + 1) == 0xD9) {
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

Result<std::vector<JpegSegment>> scan_embedded_jpegs(uint64_t length, const ReadRange& read) {
  Window bytes(static_cast<size_t>(length), read);
  if (Status held = bytes.hold(0); !held) return held.failure();
  std::vector<JpegSegment> segments;
  size_t budget = kSearchBytesPerFileByte * bytes.length();  // of the bytes there are
  for (size_t i = 0;;) {
    if (Status held = bytes.hold(i); !held) return held.failure();
    const size_t n = bytes.length();
    i = bytes.next_ff(i, std::min(n, bytes.end()));
    if (i == bytes.end() && i < n) continue;  // none in this window: the next one
    if (i + 3 >= n || segments.size() >= kMaxSegments || budget == 0) break;
    if (Status held = bytes.hold(i); !held) return held.failure();
    if (bytes.at(i + 1) != 0xD8 || bytes.at(i + 2) != 0xFF) {
      ++i;
      continue;
    }
    const size_t limit = std::min({bytes.length() - 1, i + kEndWindowBytes, i + 2 + budget});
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

Result<std::string> pack_preview_candidates(const std::vector<JpegSegment>& candidates, const ReadRange& read) {
  std::string out;
  put32(out, static_cast<uint32_t>(candidates.size()));
  for (const JpegSegment& segment : candidates) {
    const auto bytes = read(segment.start, segment.size());
    if (!bytes) return bytes.failure();
    if (bytes->size() != segment.size()) return Error{"the file changed while its JPEGs were read"};
    put32(out, static_cast<uint32_t>(bytes->size()));
    out.append(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  return out;
}

}  // namespace kivrana
