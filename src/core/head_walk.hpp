#pragma once
// A read-only view of a file's head that remembers every byte it was asked
// for. The head walkers read through it exactly as the page's metadata reader
// reads, so its ranges are the bytes the page needs; the page rebuilds the
// head with those bytes in place and zeros elsewhere.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kivrana {

struct ByteRange {
  uint32_t offset;
  uint32_t length;
};

class HeadWalk {
 public:
  explicit HeadWalk(std::span<const unsigned char> head) : head_(head) {}

  int64_t size() const { return static_cast<int64_t>(head_.size()); }
  std::span<const unsigned char> bytes() const { return head_; }
  bool fits(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos <= size() && n <= size() - pos; }

  // Reads that lie outside the head give nothing and remember nothing.
  std::optional<uint8_t> u8(int64_t pos);
  std::optional<uint16_t> u16(int64_t pos, bool little_endian);
  std::optional<uint32_t> u32(int64_t pos, bool little_endian);
  bool equals(int64_t pos, std::span<const char> text);
  // Reads of bytes already kept (a whole directory entry, say): nothing more is remembered.
  uint16_t kept16(int64_t pos, bool little_endian) const;
  uint32_t kept32(int64_t pos, bool little_endian) const;

  // Remembers [pos, pos + n), cut to the head.
  void keep(int64_t pos, int64_t n);
  // Remembers the text at pos up to and with its first NUL, at most count bytes.
  void keep_text(int64_t pos, int64_t count);
  // Gives up picking: the whole head is sent. For heads whose structure runs past the walkers' limits.
  void keep_all() { all_ = true; }

  // Ascending, joined, each inside the head. A zero put in place of a byte
  // that was not kept never completes a TIFF signature ("II*\0", "MM\0*"),
  // so the page's signature search finds exactly the signatures of the file.
  std::vector<ByteRange> ranges() const;

 private:
  std::span<const unsigned char> head_;
  std::vector<ByteRange> kept_;
  bool all_ = false;
};

}  // namespace kivrana
