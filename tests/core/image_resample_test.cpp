#include "core/image_resample.hpp"

#include <gtest/gtest.h>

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

TEST(ImageResample, RowsSharedOutToThreadsGiveTheSameBytes) {
  const RgbImage picture = test_images::gradient(301, 203);
  const struct {
    PixelBox from;
    int width, height;
  } cases[] = {
      {whole(picture), 120, 81},        // smaller both ways
      {whole(picture), 120, 203},       // across only
      {whole(picture), 301, 90},        // down only
      {{7.5, 11, 290, 190}, 150, 97},   // an area
      {whole(picture), 400, 270},       // larger
      {whole(picture), 30, 3},          // fewer rows than threads
  };
  for (const auto& c : cases) {
    const RgbImage one = resample(picture, c.from, c.width, c.height);
    for (const unsigned threads : {2u, 4u, 7u}) {
      EXPECT_EQ(resample(picture, c.from, c.width, c.height, threads).pixels, one.pixels)
          << c.width << "x" << c.height << " on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace kivrana
