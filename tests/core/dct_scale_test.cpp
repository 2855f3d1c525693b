/*
 * Checks how a JPEG reduction is chosen for a wanted width: the smallest factor whose scaled width
 * still covers it, or full size when none does. The tables use two source widths and test both
 * sides of the steps between factors.
 */
#include "core/dct_scale.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kivrana {
namespace {

TEST(DctScale, DecoderOffersTheEighthsDownToOneEighth) {
  const auto& reductions = decoder_reductions();
  for (ScaleFactor f : {ScaleFactor{1, 1}, ScaleFactor{1, 2}, ScaleFactor{1, 4}, ScaleFactor{1, 8}}) {
    EXPECT_NE(std::find(reductions.begin(), reductions.end(), f), reductions.end()) << f.num << "/" << f.denom;
  }
  for (ScaleFactor f : reductions) EXPECT_LE(f.num, f.denom);
}

TEST(DctScale, PicksTheSmallestReductionThatStillCoversTheWidth) {
  // At 6000 wide, 1/8 gives exactly 750 and serves a target of 750. A target of 751 is one pixel
  // too wide for it and takes 2/8, which is 1500.
  struct Case {
    int source;
    int target;
    ScaleFactor expected;
  } cases[] = {
      // 6000 wide: 750, 1500, 2250, 3000, 3750, 4500, 5250, 6000 at 1/8 .. 8/8.
      {6000, 192, {1, 8}},
      {6000, 750, {1, 8}},
      {6000, 751, {1, 4}},
      {6000, 1280, {1, 4}},
      {6000, 1920, {3, 8}},
      {6000, 2560, {1, 2}},
      {6000, 3840, {3, 4}},
      {6000, 5251, {1, 1}},
      {6000, 6000, {1, 1}},
      {6000, 9000, {1, 1}},  // wider than the source: full size
      // 8256 wide: 1032, 2064, 3096, 4128, 5160, 6192, 7224, 8256.
      {8256, 192, {1, 8}},
      {8256, 1032, {1, 8}},
      {8256, 1920, {1, 4}},
      {8256, 2064, {1, 4}},
      {8256, 2065, {3, 8}},
      {8256, 3840, {1, 2}},
      {8256, 7225, {1, 1}},
  };
  for (const Case& c : cases) {
    const ScaleFactor got = choose_dct_scale(c.source, c.target, decoder_reductions());
    // Cross-multiplying compares the values, so an unreduced 2/8 counts as 1/4.
    EXPECT_EQ(got.num * c.expected.denom, c.expected.num * got.denom)
        << c.source << " -> " << c.target << ": got " << got.num << "/" << got.denom;
    // The minimum is needed for targets wider than the source, where 6000 is the best that 9000
    // can get.
    EXPECT_GE(scaled_size(c.source, got), std::min(c.target, c.source));
  }
}

TEST(DctScale, IgnoresEnlargingFactorsAndRoundsScaledSizesUp) {
  const ScaleFactor factors[] = {{2, 1}, {3, 2}, {1, 2}};
  // 1/2 gives 500, too narrow for 900, and the two enlarging factors are passed over, so the
  // answer is 1/1 although the list lacks it.
  EXPECT_EQ(choose_dct_scale(1000, 900, factors), (ScaleFactor{1, 1}));
  EXPECT_EQ(choose_dct_scale(1000, 500, factors), (ScaleFactor{1, 2}));
  // 1001 / 8 is 125.125, which rounds up to 126.
  EXPECT_EQ(scaled_size(1001, {1, 8}), 126);
  EXPECT_EQ(scaled_size(6000, {3, 8}), 2250);
}

}  // namespace
}  // namespace kivrana
