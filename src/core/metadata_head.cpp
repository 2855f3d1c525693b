/*
 * Packs a file's head by letting the walker of its kind mark the bytes to keep, then writing the
 * kept ranges as little-endian numbers and raw bytes. Each write appends to out, so several files
 * can follow one another in one answer.
 */
#include "core/metadata_head.hpp"

#include "core/cr3_head.hpp"
#include "core/head_walk.hpp"
#include "core/jpeg_head.hpp"
#include "core/raw_head.hpp"

namespace kivrana {

namespace {

constexpr uint32_t kUnreadable = 0xFFFFFFFFu;

void put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

size_t head_limit(HeadKind kind) {
  switch (kind) {
    case HeadKind::raw: return kRawHeadBytes;
    case HeadKind::cr3: return kCr3HeadBytes;
    case HeadKind::jpeg: break;
  }
  return kJpegHeadBytes;
}

void append_packed_head(std::string& out, HeadKind kind, std::span<const unsigned char> head) {
  HeadWalk walk(head);
  switch (kind) {
    case HeadKind::jpeg: walk_jpeg(walk, 0); break;
    case HeadKind::raw: walk_raw(walk); break;
    case HeadKind::cr3: walk_cr3(walk); break;
  }
  const auto ranges = walk.ranges();
  // The length of the whole head, not of the kept bytes: the range offsets below count from the
  // head's start.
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
