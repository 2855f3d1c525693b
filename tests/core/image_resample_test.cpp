#include "core/image_resample.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/resample_passes.hpp"
#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

using test_images::paint;

PixelBox whole(const RgbImage& image) { return {0, 0, double(image.width), double(image.height)}; }

TEST(ImageResample, FlatColourStaysFlatAtEveryRatio) {
  const RgbImage flat = paint(90, 61, [](int, int, uint8_t* p) { p[0] = 200, p[1] = 30, p[2] = 111; });
  for (auto [w, h] : {std::pair{33, 22}, {45, 31}, {89, 60}, {1, 1}, {90, 61}, {140, 95}}) {
    const RgbImage out = resample(flat, whole(flat), w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = out.at(x, y);
        ASSERT_TRUE(p[0] == 200 && p[1] == 30 && p[2] == 111) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

TEST(ImageResample, DownscalingAveragesFineDetailInsteadOfSkippingIt) {
  // One-pixel stripes: point sampling would give pure black or white.
  const RgbImage stripes = paint(64, 64, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x % 2 ? 255 : 0; });
  const RgbImage out = resample(stripes, whole(stripes), 16, 16);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) EXPECT_NEAR(out.at(x, y)[0], 128, 3) << x << "," << y;
}

TEST(ImageResample, SameSizeKeepsEveryPixel) {
  const RgbImage picture = test_images::gradient(37, 23);
  EXPECT_EQ(resample(picture, whole(picture), 37, 23).pixels, picture.pixels);
}

TEST(ImageResample, TakesOnlyTheAskedArea) {
  // Left half red, right half blue; the right half alone comes out blue.
  const RgbImage halves = paint(40, 20, [](int x, int, uint8_t* p) {
    p[0] = x < 20 ? 255 : 0;
    p[1] = 0;
    p[2] = x < 20 ? 0 : 255;
  });
  const RgbImage out = resample(halves, {20, 0, 40, 20}, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 2; x < 10; ++x) {  // the filter reaches a little red into the first columns
      EXPECT_LE(out.at(x, y)[0], 4) << x << "," << y;
      EXPECT_GE(out.at(x, y)[2], 250) << x << "," << y;
    }
  // At 1:1 an area on whole pixels is an exact copy.
  const RgbImage picture = test_images::gradient(30, 20);
  const RgbImage crop = resample(picture, {5, 4, 15, 12}, 10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(crop.at(x, y)[0], picture.at(x + 5, y + 4)[0]);
}

// The resize done the plain way: every source row resized across into a
// whole picture, then every output row summed down from it.
RgbImage two_pass(const RgbImage& source, const PixelBox& from, int width, int height) {
  const TapTable columns = filter_taps(source.width, from.x0, from.width(), width);
  const TapTable rows = filter_taps(source.height, from.y0, from.height(), height);
  const bool same_across = from.x0 == 0 && from.width() == source.width && width == source.width;
  const bool same_down = from.y0 == 0 && from.height() == source.height && height == source.height;
  RgbImage across = RgbImage::blank(width, source.height);
  std::vector<uint8_t> padded(static_cast<std::size_t>(source.width + columns.count + 2) * 3, 0);
  for (int y = 0; y < source.height; ++y) {
    if (same_across) {
      std::copy_n(source.at(0, y), width * 3, across.at(0, y));
      continue;
    }
    std::copy_n(source.at(0, y), source.width * 3, padded.data());
    filter_across_plain(padded.data(), columns, across.at(0, y));
  }
  if (same_down) return across;
  RgbImage out = RgbImage::blank(width, height);
  const int last = std::min(rows.end, rows.start[height - 1] + rows.count) - 1;
  std::vector<const uint8_t*> taps(rows.count);
  for (int y = 0; y < height; ++y) {
    for (int k = 0; k < rows.count; ++k) taps[k] = across.at(0, std::min(rows.start[y] + k, last));
    filter_down_plain(taps.data(), rows.weights_of(y), rows.count, static_cast<std::size_t>(width) * 3, out.at(0, y));
  }
  return out;
}

struct ResizeCase {
  PixelBox from;
  int width, height;
};

// The resizes both thread tests make of a 301 x 203 picture.
std::vector<ResizeCase> resize_cases() {
  const PixelBox all{0, 0, 301, 203};
  return {
      {all, 120, 81},                  // smaller both ways
      {all, 120, 203},                 // across only
      {all, 301, 90},                  // down only
      {all, 301, 203},                 // the same size
      {{7.5, 11, 290, 190}, 150, 97},  // an area
      {{0, 40, 301, 120}, 301, 80},    // whole rows of a band
      {all, 400, 270},                 // larger
      {all, 13, 1},                    // one row
      {all, 30, 3},                    // fewer rows than threads
  };
}

TEST(ImageResample, RowByRowGivesTheBytesOfTheTwoPassResize) {
  const RgbImage picture = paint(301, 203, [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 7 + y * 3), p[1] = static_cast<uint8_t>((x ^ y) * 5), p[2] = static_cast<uint8_t>(y);
  });
  for (const auto& c : resize_cases()) {
    const RgbImage expected = two_pass(picture, c.from, c.width, c.height);
    for (const unsigned threads : {1u, 3u, 6u}) {
      EXPECT_EQ(resample(picture, c.from, c.width, c.height, threads).pixels, expected.pixels)
          << c.width << "x" << c.height << " on " << threads << " threads";
    }
  }
}

TEST(ImageResample, RowsSharedOutToThreadsGiveTheSameBytes) {
  const RgbImage picture = test_images::gradient(301, 203);
  for (const auto& c : resize_cases()) {
    const RgbImage one = resample(picture, c.from, c.width, c.height);
    for (const unsigned threads : {2u, 4u, 7u}) {
      EXPECT_EQ(resample(picture, c.from, c.width, c.height, threads).pixels, one.pixels)
          << c.width << "x" << c.height << " on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace kivrana
