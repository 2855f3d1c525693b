/*
 * Checks the binary answers of the metadata service and the search for embedded JPEGs beneath
 * them. The fixture allows only the folder `open`, and its call() runs one operation and waits, so
 * a test always reads a finished body, mostly through u32_at. The later tests call
 * preview_candidates and scan_embedded_jpegs directly, on segments and on bytes in memory behind a
 * ReadRange, so choice and scan are tested apart from files and permissions.
 */
#include "shell/metadata_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/embedded_jpegs.hpp"
#include <string>

#include "answers.hpp"

namespace kivrana {
namespace {

namespace fs = std::filesystem;

uint32_t u32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// googletest builds a new fixture for each test, so folder and scope are not shared between tests.
class MetadataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, which therefore cannot be a string literal.
    char pattern[] = "/tmp/kivrana-metadata-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directory(root_ / "open");
    // SOI, an APP0 of 6 bytes the reader skips, SOF0, SOS and scan data
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x06JFIF\xFF\xC0\x00\x0B\x08\x00\x10\x00\x20\x01\x01\x11\x00"
                           "\xFF\xDA\x00\x02scan", 31);
    std::ofstream(root_ / "open" / "a.jpg", std::ios::binary) << jpeg;
    // The same bytes as the allowed file, so a refusal can come only from where the file lies.
    std::ofstream(root_ / "outside.jpg", std::ios::binary) << jpeg;
    ASSERT_TRUE(scope_->allow_root(root_ / "open").ok());
  }
  void TearDown() override { fs::remove_all(root_); }

  HostReply call(const std::string& body, const std::string& op = "jpegHeads") {
    // The service is made anew for each call but shares scope_, so the root allowed in SetUp still
    // holds.
    const HostService service = metadata_service(scope_);
    std::optional<HostReply> reply;
    const HostRequest request{"metadata." + op, "application/json", body, {}};
    auto args = CallArgs::parse(request);
    EXPECT_TRUE(args.ok());
    service.operations.at(op)(HostCall{request, *args}, answer_into(reply));
    EXPECT_TRUE(wait_for(reply));
    return *reply;
  }

  fs::path root_;
  std::shared_ptr<FileScope> scope_ = std::make_shared<FileScope>();
};

TEST_F(MetadataServiceTest, AnswersEachPathInOrderAndMarksThoseOutsideTheOpenedFolders) {
  const std::string inside = (root_ / "open" / "a.jpg").string();
  const std::string outside = (root_ / "outside.jpg").string();
  const std::string missing = (root_ / "open" / "gone.jpg").string();
  const HostReply reply = call(R"({"paths":[")" + inside + R"(",")" + outside + R"(",")" + missing + R"("]})");
  ASSERT_EQ(reply.content_type, "application/octet-stream");
  const std::string& body = reply.body;
  // Each readable file is packed as its head length, a range count, then for each range its
  // offset, its length and its bytes, all numbers being four-byte little-endian.
  EXPECT_EQ(u32_at(body, 0), 31u);  // the head: the whole small file
  // one range from 0: SOI, the APP0 header (its payload skipped) and the frame header
  const uint32_t count = u32_at(body, 4);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(u32_at(body, 8), 0u);
  EXPECT_EQ(u32_at(body, 12), 6u);  // SOI + APP0 header
  // The first range's bytes start at 16, after the head length, the count, the offset and the
  // length; they are 6 long, so the next range starts at 22.
  const size_t second = 16 + 6;
  EXPECT_EQ(u32_at(body, second), 10u);   // SOF0 at 10
  // Nine bytes reach from the marker through the length, precision and height to the width; the
  // component data after them is not sent.
  EXPECT_EQ(u32_at(body, second + 4), 9u);
  const size_t third = second + 8 + 9;
  EXPECT_EQ(u32_at(body, third), 23u);  // the SOS header, where the walk stops
  EXPECT_EQ(u32_at(body, third + 4), 4u);
  const size_t next = third + 8 + 4;
  // A file that cannot be given takes one word of all ones in place of its head length, so later
  // entries keep the order of the paths asked for.
  EXPECT_EQ(u32_at(body, next), 0xFFFFFFFFu) << "outside the opened folders";
  EXPECT_EQ(u32_at(body, next + 4), 0xFFFFFFFFu) << "missing";
  EXPECT_EQ(body.size(), next + 8);
}

TEST_F(MetadataServiceTest, EachKindReadsItsOwnHeadLength) {
  const std::string path = (root_ / "open" / "big.nef").string();
  std::ofstream(path, std::ios::binary) << std::string(3 * 1024 * 1024, 'x');
  const std::string body = R"({"paths":[")" + path + R"("]})";
  // The 3 MiB file is longer than the first two limits and gets cut there. For rawHeads it is read
  // whole, which shows a limit of at least 3 MiB.
  for (const auto& [op, length] : {std::pair{"jpegHeads", 256u * 1024}, std::pair{"cr3Heads", 2u * 1024 * 1024},
                                   std::pair{"rawHeads", 3u * 1024 * 1024}}) {
    const HostReply reply = call(body, op);
    ASSERT_EQ(reply.status, 200) << op;
    EXPECT_EQ(u32_at(reply.body, 0), length) << op;
    EXPECT_LT(reply.body.size(), 64u) << op << ": no structure in it, only its first bytes sent";
  }
}

TEST_F(MetadataServiceTest, RefusesMissingPathsAndMoreThanSixtyFourAtOnce) {
  std::string many = R"({"paths":[)";
  // 65 paths, one over the limit; the files need not exist, since the count alone must cause the
  // refusal.
  for (int i = 0; i < 65; ++i) many += std::string(i ? "," : "") + R"("/p/a.jpg")";
  many += "]}";
  for (const std::string& body : {std::string("{}"), std::string(R"({"paths":"/p/a.jpg"})"), many}) {
    const HostReply reply = call(body);
    EXPECT_NE(reply.status, 200) << body;
    EXPECT_NE(reply.body.find("bad_request"), std::string::npos) << reply.body;
  }
}

// A JPEG of n bytes as the scan sees it: a start, filler, an end.
std::string jpeg_of(size_t n, char fill) { return "\xFF\xD8\xFF\xE0" + std::string(n - 6, fill) + "\xFF\xD9"; }

// A sparse RAW file of `size` bytes with the given JPEGs written at their offsets.
void sparse_raw(const fs::path& path, off_t size, const std::vector<std::pair<off_t, std::string>>& jpegs) {
  { std::ofstream create(path, std::ios::binary); }
  // Growing an empty file this way writes no data: the gap reads as zeros and, where the file
  // system supports holes, takes almost no disk space.
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
  // Opening for both reading and writing keeps the length just set; an output stream alone would
  // empty the file.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [at, bytes] : jpegs) file.seekp(at).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The JPEGs of a rawPreview answer, in order.
std::vector<std::string> unpack_previews(const std::string& body) {
  std::vector<std::string> jpegs;
  // The count takes the first four bytes, then each JPEG follows its own length. Previews of
  // 300,000 and 2,000 bytes make a body of 4 + 300,004 + 2,004 = 302,012 bytes.
  size_t p = 4;
  for (uint32_t k = 0, count = u32_at(body, 0); k < count; ++k) {
    const uint32_t n = u32_at(body, p);
    jpegs.push_back(body.substr(p + 4, n));
    p += 4 + n;
  }
  // Catches bytes left over after the last JPEG as well as lengths that run past the end.
  EXPECT_EQ(p, body.size());
  return jpegs;
}

// A 1 GiB RAW file: only the JPEGs within the preview search's bound come
// back, largest first with the smallest last; the rest of the file is never read.
TEST_F(MetadataServiceTest, RawPreviewCutsTheEmbeddedJpegsOutOfTheSearchedBytesOnly) {
  const off_t GiB = off_t{1} << 30;
  const std::string preview = jpeg_of(300'000, 'p'), thumb = jpeg_of(2'000, 't'), late = jpeg_of(900'000, 'l');
  struct Case {
    const char* name;
    std::vector<std::pair<off_t, std::string>> jpegs;
    std::vector<std::string> expected;
  };
  // `late` is the largest of the three, so it would come first if the search went past its bound.
  // The preview that starts 1,000 bytes before the bound has its end marker behind it, and so
  // counts as no JPEG.
  const Case cases[] = {
      {"a thumbnail and a preview at the start", {{4096, thumb}, {65536, preview}}, {preview, thumb}},
      {"a larger JPEG beyond the bound is not searched",
       {{4096, preview}, {static_cast<off_t>(PREVIEW_SEARCH_BYTES) + 4096, late}}, {preview}},
      {"nothing within the bound", {{static_cast<off_t>(PREVIEW_SEARCH_BYTES) - 1000, preview}}, {}},
      {"no JPEG at all", {}, {}},
  };
  for (const Case& c : cases) {
    const fs::path path = root_ / "open" / "huge.nef";
    sparse_raw(path, GiB, c.jpegs);
    const HostReply reply = call(R"({"path":")" + path.string() + R"("})", "rawPreview");
    ASSERT_EQ(reply.status, 200) << c.name << ": " << reply.body;
    EXPECT_EQ(unpack_previews(reply.body), c.expected) << c.name;
    fs::remove(path);
  }
  // The folder check holds for this operation too, not only for the heads.
  const HostReply outside = call(R"({"path":")" + (root_ / "outside.jpg").string() + R"("})", "rawPreview");
  EXPECT_NE(outside.status, 200);
}

TEST(PreviewCandidates, TheSixLargestInFileOrderOfEqualSizesThenTheSmallest) {
  std::vector<JpegSegment> segments;
  for (size_t size : {2000, 9000, 5000, 9000, 1500, 7000, 3000, 8000, 1200, 4000}) {
    // Segments lie end to end, so their starts rise in the order of the list.
    const size_t start = segments.empty() ? 0 : segments.back().end;
    segments.push_back({start, start + size});
  }
  std::vector<size_t> sizes;
  for (const auto& s : preview_candidates(segments)) sizes.push_back(s.size());
  // Of the ten sizes, 3000, 2000 and 1500 are dropped: they are neither among the six largest nor
  // the smallest, 1200.
  EXPECT_EQ(sizes, (std::vector<size_t>{9000, 9000, 8000, 7000, 5000, 4000, 1200}));
  // The first 9000 starts at 2000, the second at 16000.
  EXPECT_EQ(preview_candidates(segments)[0].start, segments[1].start) << "equal sizes keep file order";
  const std::vector<JpegSegment> few{{0, 2000}, {2000, 5000}};
  // With six segments or fewer the smallest is already among the largest and must not be listed
  // twice.
  EXPECT_EQ(preview_candidates(few), (std::vector<JpegSegment>{{2000, 5000}, {0, 2000}}));
}

// Reads of these bytes, as of a file holding them.
ReadRange in_memory(const std::string& bytes) {
  // The bytes are captured by reference and must outlive the returned reader.
  return [&bytes](uint64_t offset, uint64_t length) -> Result<std::vector<unsigned char>> {
    // Both ends are clamped, so a read past the end comes back short or empty, not as an error: of
    // 10 bytes, 5 asked for at offset 8 give 2.
    const size_t from = std::min<size_t>(offset, bytes.size());
    const size_t to = std::min<size_t>(bytes.size(), from + length);
    return std::vector<unsigned char>(bytes.begin() + from, bytes.begin() + to);
  };
}

// The same segments as the page's scan: nested ones, the 1,024-byte floor, a cut one.
TEST(ScanEmbeddedJpegs, PairsStartsWithTheirEndsAsThePageDoes) {
  const std::string thumb = jpeg_of(1500, 't');
  // The thumbnail starts 4 + 10 = 14 bytes into the preview, hence at 114 behind the 100 bytes of
  // lead. Its end marker comes first and must close the inner start, not the outer one.
  const std::string preview = "\xFF\xD8\xFF\xE1" + std::string(10, 'a') + thumb + std::string(6000, 'p') + "\xFF\xD9";
  const std::string lead(100, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<JpegSegment> expected;
  };
  const Case cases[] = {
      {"a thumbnail inside the preview", lead + preview,
       {{100, 100 + preview.size()}, {114, 114 + thumb.size()}}},
      {"1,023 bytes", lead + jpeg_of(1023, 'x'), {}},
      {"1,024 bytes", lead + jpeg_of(1024, 'x'), {{100, 1124}}},
      {"a cut-off preview leaves only its thumbnail", lead + preview.substr(0, 3000), {{114, 114 + thumb.size()}}},
  };
  for (const Case& c : cases) {
    // The size given is the search bound, far more than these bytes, so the scan also has to cope
    // with reads that return less than it asked for.
    const auto segments = scan_embedded_jpegs(PREVIEW_SEARCH_BYTES, in_memory(c.bytes));
    ASSERT_TRUE(segments.ok()) << c.name;
    EXPECT_EQ(*segments, c.expected) << c.name;
  }
}

// Windows of 32 MiB: JPEGs across their edges and the 16 MiB look-ahead of
// each start are found as in one piece, and no read is longer than a window.
TEST(ScanEmbeddedJpegs, FindsAcrossTheEdgesOfTheWindowsItReads) {
  constexpr size_t MiB = 1024 * 1024;
  struct Case {
    const char* name;
    size_t at;
    size_t size;
    bool found;
  };
  const Case cases[] = {
      {"across the first window's edge", 30 * MiB, 4 * MiB, true},
      {"starting in the last bytes of a window", 32 * MiB - 7, 2 * MiB, true},
      {"16 MiB, ending in the next window", 20 * MiB, 16 * MiB, true},
      {"a byte over 16 MiB", 20 * MiB, 16 * MiB + 2, false},
      {"far on", 70 * MiB, 3000, true},
  };
  for (const Case& c : cases) {
    // A further MiB follows the JPEG, so its end is never the end of the data.
    std::string bytes(c.at + c.size + MiB, 'x');
    bytes.replace(c.at, c.size, jpeg_of(c.size, 'p'));
    size_t longest = 0;
    const ReadRange memory = in_memory(bytes);
    const ReadRange read = [&](uint64_t offset, uint64_t length) {
      // Records the length asked for, before in_memory shortens it at the end of the data, so the
      // check below covers the request itself.
      longest = std::max<size_t>(longest, length);
      return memory(offset, length);
    };
    const auto segments = scan_embedded_jpegs(PREVIEW_SEARCH_BYTES, read);
    ASSERT_TRUE(segments.ok()) << c.name;
    const std::vector<JpegSegment> expected =
        c.found ? std::vector<JpegSegment>{{c.at, c.at + c.size}} : std::vector<JpegSegment>{};
    EXPECT_EQ(*segments, expected) << c.name;
    EXPECT_LE(longest, 32 * MiB) << c.name;
  }
}

}  // namespace
}  // namespace kivrana
