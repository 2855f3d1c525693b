/*
 * Records which bytes of a head are read and turns them into ranges. The checked reads test the
 * bounds with fits, call keep and then decode; kept16 and kept32 neither check nor record, so
 * their bytes must already be inside the head and kept. The record grows unsorted and with
 * overlaps until ranges() sorts and joins a copy, then widens it where a false signature would
 * appear.
 */
#include "core/head_walk.hpp"

#include <algorithm>
#include <cstring>

namespace kivrana {

namespace {

// Sorted and joined where they touch or overlap.
std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](ByteRange a, ByteRange b) { return a.offset < b.offset; });
  std::vector<ByteRange> out;
  for (const ByteRange r : ranges) {
    // {0,4} and {4,2} touch and become {0,6}. The maximum matters when the next range lies wholly
    // inside: {0,10} and {2,3} stay {0,10}.
    if (!out.empty() && r.offset <= out.back().offset + out.back().length) {
      const uint32_t end = std::max(out.back().offset + out.back().length, r.offset + r.length);
      out.back().length = end - out.back().offset;
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// Whether the head rebuilt from the ranges would show a TIFF signature that
// the file does not have, ending at gap, the first byte after the range r.
bool false_signature_at_gap(std::span<const unsigned char> b, ByteRange r, size_t gap, bool next_kept) {
  const auto kept_before = [&](size_t back, const char* text) {
    // The length test keeps the comparison within the range, whose bytes are known to be kept.
    return gap - r.offset >= back && std::memcmp(b.data() + gap - back, text, back) == 0;
  };
  // A byte that is zero in the file looks the same whether kept or not.
  if (b[gap] == 0) return false;
  if (kept_before(3, "II*")) return true;  // "II*", then a zero
  // next_kept also guarantees that gap + 1 lies inside the head, so it must be tested first.
  return next_kept && kept_before(2, "MM") && b[gap + 1] == '*';  // "MM", a zero, "*"
}

}  // namespace

std::optional<uint8_t> HeadWalk::u8(int64_t pos) {
  if (!fits(pos, 1)) return std::nullopt;
  keep(pos, 1);
  return head_[static_cast<size_t>(pos)];
}

uint16_t HeadWalk::kept16(int64_t pos, bool little_endian) const {
  const unsigned char* p = head_.data() + pos;
  return static_cast<uint16_t>(little_endian ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

uint32_t HeadWalk::kept32(int64_t pos, bool little_endian) const {
  const unsigned char* p = head_.data() + pos;
  return little_endian ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24
                       : uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

std::optional<uint16_t> HeadWalk::u16(int64_t pos, bool little_endian) {
  if (!fits(pos, 2)) return std::nullopt;
  keep(pos, 2);
  return kept16(pos, little_endian);
}

std::optional<uint32_t> HeadWalk::u32(int64_t pos, bool little_endian) {
  if (!fits(pos, 4)) return std::nullopt;
  keep(pos, 4);
  return kept32(pos, little_endian);
}

bool HeadWalk::equals(int64_t pos, std::span<const char> text) {
  if (!fits(pos, static_cast<int64_t>(text.size()))) return false;
  keep(pos, static_cast<int64_t>(text.size()));
  return std::memcmp(head_.data() + pos, text.data(), text.size()) == 0;
}

void HeadWalk::keep(int64_t pos, int64_t n) {
  const int64_t start = std::max<int64_t>(pos, 0);
  // Compares n with the room left, since pos + n could overflow for a huge n. In a head of 100
  // bytes, keep(90, 50) records {90,10}.
  const int64_t end = pos > size() || n > size() - pos ? size() : pos + n;
  if (start < end) kept_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
}

void HeadWalk::keep_text(int64_t pos, int64_t count) {
  if (!fits(pos, 0) || count <= 0) return;
  const int64_t avail = std::min(count, size() - pos);
  const void* nul = std::memchr(head_.data() + pos, 0, static_cast<size_t>(avail));
  // The + 1 takes in the NUL; without one, the text runs to count or the head's end.
  const int64_t n = nul ? static_cast<const unsigned char*>(nul) - (head_.data() + pos) + 1 : avail;
  keep(pos, n);
}

std::vector<ByteRange> HeadWalk::ranges() const {
  if (all_) return head_.empty() ? std::vector<ByteRange>{} : std::vector<ByteRange>{{0, static_cast<uint32_t>(size())}};
  std::vector<ByteRange> out = merged(kept_);
  // Keeps the byte after a range while it would otherwise complete a false signature.
  for (size_t i = 0; i < out.size(); ++i) {
    // Repeats because a widened or joined range has a new end, which needs the same test.
    for (;;) {
      const size_t gap = out[i].offset + out[i].length;
      if (gap >= head_.size()) break;
      const bool next_kept = i + 1 < out.size() && out[i + 1].offset == gap + 1;
      if (!false_signature_at_gap(head_, out[i], gap, next_kept)) break;
      out[i].length += 1;
      // Once the single byte between them is kept, the two ranges touch and must be joined to keep
      // the list's promise.
      if (i + 1 < out.size() && out[i + 1].offset == gap + 1) {
        out[i].length += out[i + 1].length;
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      }
    }
  }
  return out;
}

}  // namespace kivrana
