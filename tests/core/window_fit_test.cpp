#include "core/window_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace kivrana {

void PrintTo(const PixelSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

namespace {

constexpr PixelSize MINIMUM{900, 600};

TEST(WindowFit, ShrinksOnlyTheSidesThatPassTheMonitorShare) {
  struct Case {
    const char* name;
    PixelSize monitor;
    double scale;
    PixelSize inner;
    std::optional<PixelSize> fitted;
  } cases[] = {
      // Fits already: left alone.
      {"1920 x 1080", {1920, 1080}, 1, {1360, 900}, std::nullopt},
      {"3840 x 2160 at 2", {3840, 2160}, 2, {2720, 1800}, std::nullopt},
      {"exactly the share at 1.5", {2000, 1500}, 1.5, {1920, 1380}, std::nullopt},
      // 1311.36 x 706.56 rounds down to whole pixels.
      {"1366 x 768", {1366, 768}, 1, {1360, 900}, PixelSize{1311, 706}},
      {"1366 x 768 logical at 2", {2732, 1536}, 2, {2720, 1800}, PixelSize{1311, 706}},
      // Maximum 1638.4 x 883.2: only the height passes.
      {"2560 x 1440 at 1.5", {2560, 1440}, 1.5, {2040, 1350}, PixelSize{1360, 883}},
      {"above the share at 1.5", {2000, 1500}, 1.5, {1950, 1350}, PixelSize{1280, 900}},
      {"width only", {1280, 1200}, 1, {1360, 900}, PixelSize{1228, 900}},
      // Never below the window's minimum.
      {"800 x 600", {800, 600}, 1, {1360, 900}, PixelSize{900, 600}},
      {"minimum width only", {900, 1080}, 1, {1360, 900}, PixelSize{900, 900}},
      {"empty monitor", {0, 0}, 1, {1360, 900}, PixelSize{900, 600}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fit_window_to_monitor(c.monitor, c.scale, c.inner, MINIMUM), c.fitted) << c.name;
}

TEST(WindowFit, UnusableScaleLeavesTheWindowAlone) {
  for (const double scale : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(fit_window_to_monitor({800, 600}, scale, {1360, 900}, MINIMUM), std::nullopt) << scale;
}

}  // namespace
}  // namespace kivrana
