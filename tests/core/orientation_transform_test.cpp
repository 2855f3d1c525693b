#include "core/orientation_transform.hpp"

#include <gtest/gtest.h>

#include "jpeg_test_images.hpp"

namespace kivrana {
namespace {

// Each pixel its own colour.
RgbImage numbered(int width, int height) {
  return test_images::paint(width, height, [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x);
    p[1] = static_cast<uint8_t>(y);
    p[2] = 7;
  });
}

TEST(OrientationTransform, MatchesTheTransformTableForAllEightOrientations) {
  const RgbImage stored = numbered(5, 3);
  for (int o = 1; o <= 8; ++o) {
    const RgbImage expected = test_images::turned_by_table(stored, o);
    const RgbImage got = apply_orientation(stored, o);
    EXPECT_EQ(got.width, expected.width) << o;
    EXPECT_EQ(got.height, expected.height) << o;
    EXPECT_EQ(got.pixels, expected.pixels) << o;
  }
}

TEST(OrientationTransform, OtherValuesLeaveThePictureAlone) {
  const RgbImage stored = numbered(4, 2);
  for (int o : {0, 9, -1}) EXPECT_EQ(apply_orientation(stored, o).pixels, stored.pixels) << o;
}

TEST(OrientationTransform, StoredBoxIsTheAreaThatShowsThere) {
  const RgbImage stored = numbered(5, 3);
  for (int o = 1; o <= 8; ++o) {
    const RgbImage shown = apply_orientation(stored, o);
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const PixelBox box = stored_box({double(x), double(y), x + 1.0, y + 1.0}, o, 5, 3);
        ASSERT_DOUBLE_EQ(box.width(), 1.0);
        ASSERT_DOUBLE_EQ(box.height(), 1.0);
        const uint8_t* p = stored.at(int(box.x0), int(box.y0));
        EXPECT_EQ(p[0], shown.at(x, y)[0]) << "orientation " << o << " at " << x << "," << y;
        EXPECT_EQ(p[1], shown.at(x, y)[1]) << "orientation " << o << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace kivrana
