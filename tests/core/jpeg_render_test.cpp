/*
 * Checks that render_jpeg turns, crops, scales and re-encodes a JPEG as requested, and that it
 * refuses bad files and requests with a message naming the trouble. The source pictures are
 * painted in memory, encoded, and where needed given an orientation tag or a false frame size.
 * Rendered results are decoded again and held against pixels or sizes worked out apart from the
 * renderer, with some tolerance because JPEG loses detail. Crop rectangles and target widths are
 * measured on the upright picture, after the turn.
 */
#include "core/jpeg_render.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exif_orientation.hpp"
#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

using namespace test_images;

// The sides differ so that an orientation that swaps them shows up in the size alone, and both are
// multiples of 16, so no JPEG block is partly filled.
constexpr int SW = 48, SH = 32;

// Encoded on the first call and shared by reference afterwards; tests that need a tag get a
// changed copy from with_orientation.
const std::vector<uint8_t>& stored_jpeg() {
  static const std::vector<uint8_t> jpeg = encode(gradient(SW, SH));
  return jpeg;
}

// The defaults follow the file's own tag and crop nothing; orientation matters to the tests only
// together with OrientationMode::given.
RenderRequest request(int width, int quality = FIT_QUALITY, OrientationMode mode = OrientationMode::from_file,
                      int orientation = 1, std::optional<CropRect> crop = std::nullopt) {
  RenderRequest r;
  r.target_width = width;
  r.quality = quality;
  r.orientation_mode = mode;
  r.orientation = orientation;
  r.crop = crop;
  return r;
}

// A target of 1000 is wider than the 48 and 64 pixel pictures rendered with it, and as nothing is
// scaled up they keep their own size. Quality 100 keeps the re-encoding loss small.
RenderRequest full_size(OrientationMode mode, int orientation = 1) { return request(1000, 100, mode, orientation); }

// Rendered output decoded next to the input decoded and turned by the table.
void expect_turned_like_the_table(const Result<EncodedImage>& got, int o) {
  // A failed ASSERT leaves only this helper, so the calling loop still goes on to the next
  // orientation.
  ASSERT_TRUE(got.ok()) << got.error();
  // Starts from the decoded file and not from the painted gradient, so the loss of the first
  // encoding does not count against the renderer.
  const RgbImage expected = turned_by_table(decode(stored_jpeg()), o);
  const RgbImage shown = decode(got->jpeg);
  ASSERT_EQ(shown.width, expected.width) << "orientation " << o;
  ASSERT_EQ(shown.height, expected.height) << "orientation " << o;
  EXPECT_EQ(got->width, shown.width);
  EXPECT_EQ(got->height, shown.height);
  // difference walks the pixels of its first picture and indexes the second alike, so the sizes
  // must have been found equal before this call.
  const Difference d = difference(shown, expected);
  // The mean catches a wrong turn of the whole picture, the largest value a fault in a few pixels
  // that the mean would hide.
  EXPECT_LT(d.mean, 3.0) << "orientation " << o;
  EXPECT_LT(d.largest, 40) << "orientation " << o;
}

TEST(JpegRender, AppliesTheFilesOrientationTag) {
  for (int o = 1; o <= 8; ++o) {
    expect_turned_like_the_table(render_jpeg(with_orientation(stored_jpeg(), o), full_size(OrientationMode::from_file)), o);
  }
}

TEST(JpegRender, GivenOrientationOrNoneIgnoresTheTag) {
  // The tag says 6 throughout. If it were applied as well, the round with o = 1 would come out 32
  // x 48 instead of 48 x 32.
  const std::vector<uint8_t> tagged = with_orientation(stored_jpeg(), 6);
  for (int o = 1; o <= 8; ++o) {
    expect_turned_like_the_table(render_jpeg(tagged, full_size(OrientationMode::given, o)), o);
  }
  expect_turned_like_the_table(render_jpeg(tagged, full_size(OrientationMode::none)), 1);
}

// The expected corners are written out here, so this test does not depend on turned_by_table as
// the ones above do.
TEST(JpegRender, MarkedCornerEndsUpWhereTheTableSendsIt) {
  // A bright block at the stored top-left corner.
  const std::vector<uint8_t> marked =
      encode(paint(64, 32, [](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = x < 16 && y < 16 ? 255 : 0; }));
  // right and bottom tell where the stored top-left corner is shown. Orientations 5 to 8 swap the
  // sides, 64 x 32 becoming 32 x 64.
  struct Case {
    int orientation;
    int width, height;
    bool right, bottom;
  } cases[] = {
      {1, 64, 32, false, false}, {2, 64, 32, true, false}, {3, 64, 32, true, true},  {4, 64, 32, false, true},
      {5, 32, 64, false, false}, {6, 32, 64, true, false}, {7, 32, 64, true, true}, {8, 32, 64, false, true},
  };
  for (const Case& c : cases) {
    const auto got = render_jpeg(with_orientation(marked, c.orientation), full_size(OrientationMode::from_file));
    ASSERT_TRUE(got.ok()) << got.error();
    const RgbImage shown = decode(got->jpeg);
    ASSERT_EQ(shown.width, c.width) << c.orientation;
    ASSERT_EQ(shown.height, c.height) << c.orientation;
    // Probes 4 pixels in from the expected corner, well inside the 16-pixel block. The next check
    // takes the point mirrored through the centre, for example (59, 27) for (4, 4) in 64 x 32,
    // which must be dark.
    const int x = c.right ? shown.width - 4 : 4, y = c.bottom ? shown.height - 4 : 4;
    EXPECT_GT(shown.at(x, y)[0], 200) << c.orientation;
    EXPECT_LT(shown.at(shown.width - 1 - x, shown.height - 1 - y)[0], 50) << c.orientation;
  }
}

TEST(JpegRender, SizesToTheTargetWidthWithoutUpscaling) {
  const std::vector<uint8_t> source = encode(gradient(600, 400));
  const std::vector<uint8_t> turned = with_orientation(source, 6);
  // Heights follow the upright proportions: 192 * 400 / 600 = 128 for the plain file, but 192 *
  // 600 / 400 = 288 for the turned one. A target of 1 gives 0.67 rows, which becomes 1.
  struct Case {
    const std::vector<uint8_t>* jpeg;
    int target;
    int width, height;
  } cases[] = {
      {&source, 192, 192, 128},
      {&source, 300, 300, 200},   // exactly 1/2
      {&source, 301, 301, 201},   // 200.67 rounded up
      {&source, 75, 75, 50},      // exactly 1/8
      {&source, 1, 1, 1},
      {&source, 600, 600, 400},
      {&source, 4000, 600, 400},  // never wider than the source
      {&turned, 192, 192, 288},   // upright 400 x 600
      {&turned, 9999, 400, 600},
  };
  for (const Case& c : cases) {
    const auto got = render_jpeg(*c.jpeg, request(c.target));
    ASSERT_TRUE(got.ok()) << got.error();
    const RgbImage shown = decode(got->jpeg);
    // Both the decoded picture and the sizes reported beside it are checked, since either could be
    // wrong alone.
    EXPECT_EQ(shown.width, c.width) << c.target;
    EXPECT_EQ(shown.height, c.height) << c.target;
    EXPECT_EQ(got->width, c.width);
    EXPECT_EQ(got->height, c.height);
  }
}

TEST(JpegRender, ReducedDecodeStillMatchesTheSmoothPicture) {
  // 1/8 and 3/8 reductions followed by resizing keep the picture's content.
  const std::vector<uint8_t> source = encode(gradient(800, 400));
  for (int target : {100, 150, 333}) {
    const auto got = render_jpeg(source, request(target, 100));
    ASSERT_TRUE(got.ok()) << got.error();
    const RgbImage shown = decode(got->jpeg);
    // A linear gradient scaled down is the same gradient painted at the smaller size, so the
    // expected picture needs no resizing code of its own.
    const RgbImage expected = gradient(shown.width, shown.height);
    EXPECT_LT(difference(shown, expected).mean, 3.0) << target;
  }
}

TEST(JpegRender, CropsTheShownPicture) {
  const std::vector<uint8_t> source = encode(gradient(600, 400));
  const RgbImage upright_full = turned_by_table(decode(source), 6);  // 400 x 600
  // Lies inside the upright 400 x 600 picture, but its bottom edge at 350 + 80 = 430 is past the
  // stored height of 400. Measuring it on the unturned picture would fail.
  const CropRect crop{100, 350, 120, 80};
  // At 1:1 the crop is the same pixels as cut from the upright picture.
  RenderRequest one_to_one = request(120, 100, OrientationMode::given, 6, crop);
  auto got = render_jpeg(source, one_to_one);
  ASSERT_TRUE(got.ok()) << got.error();
  RgbImage shown = decode(got->jpeg);
  ASSERT_EQ(shown.width, 120);
  ASSERT_EQ(shown.height, 80);
  const RgbImage expected = paint(120, 80, [&](int x, int y, uint8_t* p) {
    std::copy_n(upright_full.at(crop.x + x, crop.y + y), 3, p);
  });
  EXPECT_LT(difference(shown, expected).mean, 3.0);
  // At half scale it is that area at 60 x 40.
  one_to_one.target_width = 60;
  // The target width applies to the crop, not to the whole picture: 60 of 120 columns is one half,
  // so 80 rows become 40.
  got = render_jpeg(source, one_to_one);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->width, 60);
  EXPECT_EQ(got->height, 40);
}

TEST(JpegRender, CropOfATaggedPictureIsThatRectangleOfTheUprightRender) {
  // 10-pixel cells of changing colour: a rectangle cut a pixel off shows.
  const std::vector<uint8_t> tagged = with_orientation(encode(paint(300, 200, [](int x, int y, uint8_t* p) {
    // The cast wraps around on purpose: cell column 11 gives 253 and column 12 gives 276, stored
    // as 20, so neighbouring cells stay far apart in red.
    p[0] = static_cast<uint8_t>((x / 10) * 23 + (y / 10) * 7);
    p[1] = static_cast<uint8_t>((x / 10 + y / 10) % 2 ? 150 : 100);
    p[2] = static_cast<uint8_t>(y);
  })), 6);
  // The whole upright picture, rendered by the same code without a crop, serves as the reference
  // for the cut.
  const auto full = render_jpeg(tagged, request(1000, 100));
  ASSERT_TRUE(full.ok()) << full.error();
  const RgbImage upright = decode(full->jpeg);
  ASSERT_EQ(upright.width, 200);
  ASSERT_EQ(upright.height, 300);
  // Neither 37 nor 141 is a multiple of 8 or 10, so the rectangle starts inside both a JPEG block
  // and a colour cell. Rounding to a block edge would be noticed.
  const CropRect crop{37, 141, 90, 60};
  const auto cut = render_jpeg(tagged, request(crop.width, 100, OrientationMode::from_file, 1, crop));
  ASSERT_TRUE(cut.ok()) << cut.error();
  const RgbImage shown = decode(cut->jpeg);
  ASSERT_EQ(shown.width, crop.width);
  ASSERT_EQ(shown.height, crop.height);
  const auto rectangle_at = [&](int x0, int y0) {
    return paint(crop.width, crop.height, [&](int x, int y, uint8_t* p) { std::copy_n(upright.at(x0 + x, y0 + y), 3, p); });
  };
  // Within the re-encode's tolerance, and nearer than the rectangles one pixel off.
  const double exact = difference(shown, rectangle_at(crop.x, crop.y)).mean;
  EXPECT_LT(exact, 4.0);
  // A shift of one pixel moves the cell edges, so each neighbour must differ by at least 2 more on
  // average than the exact place does.
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
    EXPECT_GT(difference(shown, rectangle_at(crop.x + dx, crop.y + dy)).mean, exact + 2) << dx << "," << dy;
  }
}

TEST(JpegRender, OutputIsABaselineJpegWithoutExif) {
  const auto got = render_jpeg(with_orientation(stored_jpeg(), 6), request(20));
  ASSERT_TRUE(got.ok()) << got.error();
  // The pixels are already turned, so a tag of 6 carried over would make a viewer turn them a
  // second time.
  EXPECT_EQ(read_exif_orientation(got->jpeg), 1);
  const auto& bytes = got->jpeg;
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    // 0xFFDA starts the scan, where the header segments end and coded picture data begins.
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) break;
    EXPECT_FALSE(bytes[i] == 0xFF && bytes[i + 1] == 0xE1) << "APP1 at " << i;
  }
  // Lower quality, smaller file.
  const std::vector<uint8_t> busy = encode(paint(256, 256, [](int x, int y, uint8_t* p) {
    // Fine, noisy detail makes the file size depend strongly on quality. Both renders below keep
    // the 256-pixel width, so quality is all that differs.
    p[0] = static_cast<uint8_t>(x * 37 ^ y * 91), p[1] = static_cast<uint8_t>(x * y), p[2] = static_cast<uint8_t>(x + y);
  }));
  const auto fine = render_jpeg(busy, request(256, FIT_QUALITY));
  const auto coarse = render_jpeg(busy, request(256, THUMBNAIL_QUALITY));
  ASSERT_TRUE(fine.ok() && coarse.ok());
  EXPECT_LT(coarse->jpeg.size(), fine->jpeg.size());
}

TEST(JpegRender, TruncatedFileShowsWhatItHas) {
  // Cut in the scan data: decoded as far as it goes, like a browser.
  std::vector<uint8_t> cut = encode(gradient(256, 256));
  // The headers and the upper part of the picture survive, because the scan is coded from top to
  // bottom.
  cut.resize(cut.size() * 2 / 3);
  const auto got = render_jpeg(cut, request(128));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->width, 128);
  const RgbImage shown = decode(got->jpeg);
  const RgbImage expected = gradient(128, 128);
  // The top rows were in the file.
  EXPECT_LT(difference(paint(128, 16, [&](int x, int y, uint8_t* p) { std::copy_n(shown.at(x, y), 3, p); }),
                       paint(128, 16, [&](int x, int y, uint8_t* p) { std::copy_n(expected.at(x, y), 3, p); }))
                .mean,
            4.0);
}

TEST(JpegRender, BadInputGivesAnError) {
  std::vector<uint8_t> cut_in_header = stored_jpeg();
  // Ends before the frame header, as a single quantization table ahead of it already takes 64
  // bytes.
  cut_in_header.resize(60);
  std::vector<uint8_t> garbage(5000);
  // A fixed formula gives the same bytes on each run. The first is 0, so this data has no start
  // marker until the copy below is given one.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 >> 3);
  std::vector<uint8_t> garbage_after_start = garbage;
  garbage_after_start[0] = 0xFF, garbage_after_start[1] = 0xD8;
  const std::vector<uint8_t> small = encode(gradient(16, 16));

  // The oversized files only claim their size in the header: 20000 x 20000 is 400 million pixels
  // and 50000 x 5001 is 250,050,000. The bad requests sit just outside the limits, such as a crop
  // ending at 10 + 7 = 17 in a 16-pixel picture.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    RenderRequest rendering;
    const char* message;
  } cases[] = {
      // Unreadable files.
      {"empty", {}, request(100), "no data"},
      {"cut in the header", cut_in_header, request(100), "not a readable JPEG"},
      {"garbage", garbage, request(100), "not a readable JPEG"},
      {"garbage after a start marker", garbage_after_start, request(100), "not a readable JPEG"},
      // Frames too large, refused before decoding.
      {"400 megapixels", with_frame_size(small, 20000, 20000), request(100), "too large"},
      {"250 megapixels and one row", with_frame_size(small, 50000, 5001), request(100), "too large"},
      // Bad requests.
      {"no width", small, request(0), "target width"},
      {"quality 0", small, request(8, 0), "quality"},
      {"quality 101", small, request(8, 101), "quality"},
      {"orientation 0", small, request(8, FIT_QUALITY, OrientationMode::given, 0), "orientation"},
      {"orientation 9", small, request(8, FIT_QUALITY, OrientationMode::given, 9), "orientation"},
      {"crop past the edge", small, request(8, FIT_QUALITY, OrientationMode::from_file, 1, CropRect{10, 0, 7, 4}), "crop"},
      {"negative crop", small, request(8, FIT_QUALITY, OrientationMode::from_file, 1, CropRect{-1, 0, 4, 4}), "crop"},
      {"empty crop", small, request(8, FIT_QUALITY, OrientationMode::from_file, 1, CropRect{0, 0, 0, 4}), "crop"},
  };
  for (const Case& c : cases) {
    const auto got = render_jpeg(c.bytes, c.rendering);
    ASSERT_FALSE(got.ok()) << c.name;
    // Looks for a part of the message, so the wording around it may change but the cause must
    // still be named.
    EXPECT_NE(got.error().find(c.message), std::string::npos) << c.name << ": " << got.error();
  }
}

}  // namespace
}  // namespace kivrana
