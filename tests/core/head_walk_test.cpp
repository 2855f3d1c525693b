/*
 * Checks which byte ranges of a file's head a HeadWalk decides to send. The walkers for RAW and
 * CR3 heads read through it and mark what they need with keep, and ranges() returns the marked
 * parts cut to the head, joined and sorted. The heads are built by hand, byte by byte, including
 * circular links and absurd sizes.
 */
#include "core/head_walk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cr3_head.hpp"
#include "core/raw_head.hpp"

namespace kivrana {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// CR3 box sizes are big-endian, unlike the TIFF fields written by put16 and put32.
void put32be(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (24 - 8 * i)) & 0xFF;
}

std::vector<std::pair<uint32_t, uint32_t>> pairs(const std::vector<ByteRange>& ranges) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const ByteRange r : ranges) out.emplace_back(r.offset, r.length);
  return out;
}

// The span must lie within a single range; this relies on ranges() joining neighbours.
bool covers(const std::vector<ByteRange>& ranges, uint32_t at, uint32_t n) {
  for (const ByteRange r : ranges)
    if (r.offset <= at && at + n <= r.offset + r.length) return true;
  return false;
}

// 90+20 is cut to 10 bytes, 10+5 and 12+8 join into 10+10, and -4+6 leaves the first 2. The range
// at 200 vanishes, as does the one whose end does not fit in 32 bits. A 4-byte read at 98 would
// need bytes up to 101, so it fails.
TEST(HeadWalkTest, KeepsRangesCutToTheHeadJoinedAndInOrder) {
  const Bytes head(100, 0x55);
  HeadWalk walk(head);
  walk.keep(90, 20);
  walk.keep(10, 5);
  walk.keep(12, 8);
  walk.keep(-4, 6);
  walk.keep(200, 4);
  walk.keep(4'000'000'000LL, 4'000'000'000LL);
  EXPECT_FALSE(walk.u32(98, true));
  EXPECT_EQ(pairs(walk.ranges()), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {10, 10}, {90, 10}}));
}

TEST(HeadWalkTest, TextIsKeptUpToItsNulOrItsCount) {
  const Bytes head = bytes_of(std::string("Make\0rest of the head", 21));
  HeadWalk to_nul(head);
  to_nul.keep_text(0, 20);
  EXPECT_EQ(pairs(to_nul.ranges()), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}}));
  HeadWalk to_count(head);
  to_count.keep_text(5, 4);
  EXPECT_EQ(pairs(to_count.ranges()), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 4}}));
}

// The page searches a RAW head for "II*\0" and "MM\0*"; the zeros of the
// rebuilt head must not complete one the file does not have.
TEST(HeadWalkTest, ARangeIsLengthenedWhereItsZerosWouldMakeAFalseSignature) {
  // In "xII*Qyy" the first 4 bytes are kept and Q would turn into a zero, completing "II*\0", so Q
  // is sent as well. A gap of two bytes between MM and * cannot form the signature, so nothing is
  // added there.
  struct Case {
    const char* name;
    std::string head;
    std::vector<std::pair<int64_t, int64_t>> kept;
    std::vector<std::pair<uint32_t, uint32_t>> sent;
  };
  const std::vector<Case> cases = {
      {"II* then a byte not kept", "xII*Qyy", {{0, 4}}, {{0, 5}}},
      {"II* then a real zero", std::string("xII*\0yy", 7), {{0, 4}}, {{0, 4}}},
      {"II* cut by a gap before it", "xII*Qyy", {{2, 2}}, {{2, 2}}},
      {"MM, one byte not kept, *", "xMMQ*yy", {{0, 3}, {4, 3}}, {{0, 7}}},
      {"MM, two bytes not kept", "xMMQQ*y", {{0, 3}, {5, 2}}, {{0, 3}, {5, 2}}},
      {"II* twice over", "II*II*Qy", {{0, 3}, {3, 3}}, {{0, 7}}},
  };
  for (const Case& c : cases) {
    const Bytes head = bytes_of(c.head);
    HeadWalk walk(head);
    for (const auto& [at, n] : c.kept) walk.keep(at, n);
    EXPECT_EQ(pairs(walk.ranges()), c.sent) << c.name;
  }
}

TEST(HeadWalkTest, AGivenUpWalkSendsTheWholeHead) {
  const Bytes head(64, 1);
  HeadWalk walk(head);
  walk.keep(3, 3);
  walk.keep_all();
  EXPECT_EQ(pairs(walk.ranges()), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 64}}));
}

// A little-endian TIFF: IFD0 at 8 with the Exif pointer, the Exif IFD at 26
// with a MakerNote at 44 of `note_bytes` bytes.
Bytes tiff_with_note(size_t note_bytes, size_t total) {
  // A directory is a 2-byte count, 12-byte entries and a 4-byte link: 8 + 18 = 26 for the Exif
  // IFD, and 26 + 18 = 44 for the note. The links stay zero, which ends each chain.
  Bytes b(total, 0);
  b[0] = b[1] = 'I';
  put16(b, 2, 42);
  put32(b, 4, 8);
  put16(b, 8, 1);
  put16(b, 10, 0x8769);
  put16(b, 12, 4);
  put32(b, 14, 1);
  put32(b, 18, 26);
  put16(b, 26, 1);
  put16(b, 28, 0x927C);
  put16(b, 30, 7);
  put32(b, 32, static_cast<uint32_t>(note_bytes));
  put32(b, 36, 44);
  return b;
}

TEST(HeadWalkTest, MakerNoteDirectoriesThatLinkInACircleAreWalkedOnce) {
  Bytes b = tiff_with_note(64, 16384);
  // The note's directory at 44: a focus location, a settings pointer (to 6000,
  // counted from the note, past where any other reading of the note reaches) and a link back to itself (counted from the TIFF start).
  put16(b, 44, 2);
  put16(b, 46, 0x2027);
  put16(b, 48, 3);
  put32(b, 50, 4);
  put32(b, 54, 200);
  put16(b, 58, 0x2020);
  put16(b, 60, 13);
  put32(b, 62, 1);
  put32(b, 66, 6000 - 44);
  put32(b, 70, 44);
  // The settings directory: one AF point, and a link back to itself.
  put16(b, 6000, 1);
  put16(b, 6002, 0x0305);
  put16(b, 6004, 10);
  put32(b, 6006, 5);
  // Counted from the TIFF start, whereas the settings pointer and the link below count from the
  // note at 44.
  put32(b, 6010, 7000);
  put32(b, 6014, 6000 - 44);
  HeadWalk walk(b);
  walk_raw(walk);
  const auto sent = walk.ranges();
  EXPECT_TRUE(covers(sent, 44, 30)) << "the note's directory and its link";
  EXPECT_TRUE(covers(sent, 200, 8)) << "the focus location's value";
  EXPECT_TRUE(covers(sent, 6000, 18)) << "the settings directory and its link";
  EXPECT_TRUE(covers(sent, 7000, 40)) << "the AF point's value";
  // A walk that called keep_all would have sent these bytes too.
  EXPECT_FALSE(covers(sent, 8000, 8000)) << "walked, not given up";
}

// 65,535 entries of 12 bytes would need 786,420 bytes in a head of 256. The note's offset and size
// add up to more than 32 bits hold, so a wrapped sum could look valid.
TEST(HeadWalkTest, HugeCountsAndOffsetsStayInsideTheHead) {
  Bytes b = tiff_with_note(0xFFFFFFF0u, 256);
  put16(b, 8, 0xFFFF);  // IFD0 claims 65,535 entries
  put32(b, 36, 0xFFFFFF00u);
  HeadWalk walk(b);
  walk_raw(walk);
  // Widened to 64 bits so that the check itself cannot wrap.
  for (const ByteRange r : walk.ranges()) EXPECT_LE(uint64_t{r.offset} + r.length, b.size());
}

TEST(HeadWalkTest, Cr3BoxesOfEveryLengthFormEndTheWalk) {
  struct Case {
    const char* name;
    uint32_t size;
  };
  for (const Case c : {Case{"zero: to the end", 0}, Case{"one: a 64-bit size past the head", 1},
                       Case{"shorter than its header", 4}, Case{"past the end", 0x7FFFFFFF}}) {
    Bytes b(64, 0);
    // Size 4 is less than the 8-byte header, so a walk that simply added it would land inside that
    // header. With size 1 the real size is the 64-bit number at 8, here 4,294,967,295.
    put32be(b, 0, c.size);
    std::copy_n("moov", 4, b.begin() + 4);
    put32be(b, 8, 0);
    put32be(b, 12, 0xFFFFFFFFu);
    HeadWalk walk(b);
    walk_cr3(walk);
    for (const ByteRange r : walk.ranges()) EXPECT_LE(uint64_t{r.offset} + r.length, b.size()) << c.name;
  }
}

}  // namespace
}  // namespace kivrana
