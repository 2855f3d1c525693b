// A render on several threads (the resize and encode following the decode)
// gives what the one-thread render gives, byte for byte, errors included.
#include <gtest/gtest.h>

#include <random>

#include "core/jpeg_render.hpp"
#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

using namespace test_images;

// A gradient with noise, so every coefficient of the copy counts.
RgbImage noisy(int width, int height) {
  // The fixed seed gives the same picture in every run, so a mismatch can be reproduced.
  std::minstd_rand noise(7);
  return paint(width, height, [&](int x, int y, uint8_t* p) {
    // One offset from -15 to 15 is shared by the three channels of a pixel.
    const int n = static_cast<int>(noise() % 31) - 15;
    // Clamped before the cast, which would otherwise wrap: -3 would turn into 253, a bright dot in
    // a dark area.
    p[0] = static_cast<uint8_t>(std::clamp(x * 255 / width + n, 0, 255));
    p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + n, 0, 255));
    // Tiles of 13 by 7 pixels alternate between 50 and 190, which puts hard edges into the blue
    // channel.
    p[2] = static_cast<uint8_t>(std::clamp((x / 13 + y / 7) % 2 * 140 + 50 + n, 0, 255));
  });
}

// Works on a copy, so the request in the test's table keeps its own thread count for the next
// comparison.
RenderRequest on_threads(RenderRequest r, unsigned threads) {
  r.threads = threads;
  return r;
}

RenderRequest sized(int width, int quality = FIT_QUALITY, std::optional<CropRect> crop = std::nullopt) {
  RenderRequest r;
  r.target_width = width;
  r.quality = quality;
  r.crop = crop;
  return r;
}

TEST(JpegRowRender, SharedRenderGivesTheBytesOfTheOneThreadRender) {
  const RgbImage picture = noisy(613, 411);
  std::vector<uint8_t> cut = encode(picture, 92, TJSAMP_420);
  // Half of the bytes end inside the scan data. Such a file still renders, as the assertion below
  // demands, so both ways must also agree on the part that has no data.
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
  } files[] = {
      {"baseline 4:2:0", encode(picture, 92, TJSAMP_420)},
      {"baseline 4:4:4", encode(picture, 98, TJSAMP_444)},
      {"progressive", encode(picture, 92, TJSAMP_420, TJFLAG_PROGRESSIVE)},
      {"turned by its tag", with_orientation(encode(picture, 92, TJSAMP_420), 6)},
      {"cut in its scan", cut},
  };
  // Both areas fit the 613 x 411 picture as well as the 411 x 613 one that orientation 6 turns it
  // into, so no request fails on any of the files. The band is 411 wide and asked at 5000, which
  // leaves it at its own size.
  const RenderRequest requests[] = {
      sized(200),                                       // a reduced decode, then resized
      sized(613),                                       // its own size: no resize
      sized(400, 97),                                   // the exact transform of high qualities
      sized(300, THUMBNAIL_QUALITY),                    // another quality
      sized(150, FIT_QUALITY, CropRect{40, 30, 301, 203}),  // an area
      sized(5000, FIT_QUALITY, CropRect{0, 100, 411, 17}),  // a band at its own size
  };
  for (const auto& file : files) {
    for (const RenderRequest& r : requests) {
      // The one-thread result is the reference for both thread counts. It must succeed first, or
      // there would be no bytes to compare.
      const auto one = render_jpeg(file.jpeg, r);
      ASSERT_TRUE(one.ok()) << file.name << ": " << one.error();
      for (const unsigned threads : {2u, 6u}) {
        const auto shared = render_jpeg(file.jpeg, on_threads(r, threads));
        ASSERT_TRUE(shared.ok()) << file.name << ": " << shared.error();
        EXPECT_EQ(shared->width, one->width) << file.name << " at " << r.target_width;
        EXPECT_EQ(shared->height, one->height) << file.name << " at " << r.target_width;
        EXPECT_EQ(shared->jpeg, one->jpeg) << file.name << " at " << r.target_width << " on " << threads;
      }
    }
  }
}

TEST(JpegRowRender, SharedRenderFailsAsTheOneThreadRender) {
  const std::vector<uint8_t> good = encode(noisy(200, 120), 92, TJSAMP_420);
  std::vector<uint8_t> cut_in_header = good;
  cut_in_header.resize(120);
  std::vector<uint8_t> bad_table = good;  // a Huffman table named 3 at once: the decoder stops
  for (std::size_t i = 2; i + 4 < bad_table.size(); ++i) {
    if (bad_table[i] == 0xFF && bad_table[i + 1] == 0xDA) {
      // After the two marker bytes come two of length, the component count and the first
      // component's id, so offset 6 holds that component's table numbers: DC in the high half, AC
      // in the low half. 0x33 names table 3 for both, which the file doesn't define.
      bad_table[i + 6] = 0x33;
      break;
    }
  }
  // Each case fails at a different point, from empty input to a crop whose right edge, 150 + 60 =
  // 210, lies beyond the width of 200. The too-large file keeps its few bytes and merely claims
  // 20000 x 20000 pixels in its header.
  const struct {
    const char* name;
    std::vector<uint8_t> jpeg;
    RenderRequest rendering;
  } cases[] = {
      {"no data", {}, sized(100)},
      {"cut in the header", cut_in_header, sized(100)},
      {"a scan naming a table it lacks", bad_table, sized(100)},
      {"too large", with_frame_size(good, 20000, 20000), sized(100)},
      {"scans out of sequence", with_last_scan_repeated(encode(noisy(64, 64), 92, TJSAMP_420, TJFLAG_PROGRESSIVE), 2),
       sized(32)},
      {"crop past the edge", good, sized(50, FIT_QUALITY, CropRect{150, 0, 60, 10})},
  };
  for (const auto& c : cases) {
    const auto one = render_jpeg(c.jpeg, c.rendering);
    ASSERT_FALSE(one.ok()) << c.name;
    const auto shared = render_jpeg(c.jpeg, on_threads(c.rendering, 4));
    ASSERT_FALSE(shared.ok()) << c.name;
    // Message and code must both match, so a caller can't tell from a failure how many threads
    // were used.
    EXPECT_EQ(shared.error(), one.error()) << c.name;
    EXPECT_EQ(shared.failure().code, one.failure().code) << c.name;
  }
}

TEST(JpegRowRender, RaisedStopGivesUpTheSharedRender) {
  const std::vector<uint8_t> jpeg = encode(noisy(320, 240), 92, TJSAMP_420);
  StopToken stop;
  // Raised before the render starts, so the result doesn't depend on timing. The file itself is
  // good, which leaves the stop as the reason for the failure.
  stop.stop();
  const auto got = render_jpeg(jpeg, on_threads(sized(100), 4), stop);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure().code, ErrorCode::unavailable);
}

}  // namespace
}  // namespace kivrana
