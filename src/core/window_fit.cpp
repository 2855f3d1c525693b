/*
 * Brings the monitor and the window to logical pixels and cuts the sides only when at least one
 * passes its share. A 1920 x 1080 window on a monitor of that size at scale 1.25 is 1536 x 864
 * logical; the limits are 1474.56 x 794.88, so the result is 1474 x 794.
 */
#include "core/window_fit.hpp"

#include <algorithm>
#include <cmath>

namespace kivrana {
namespace {

// Absorbs the error of the decimal shares, so 2500 x 0.96 is 2400, not 2399.
constexpr double ROUNDING_SLACK = 1e-6;

int fitted_side(double inner, double largest, int minimum) {
  const auto whole = static_cast<int>(std::floor(std::min(inner, largest) + ROUNDING_SLACK));
  return std::max(whole, minimum);
}

}  // namespace

std::optional<PixelSize> fit_window_to_monitor(PixelSize monitor, double scale, PixelSize inner, PixelSize minimum) {
  // Keeps the divisions below from a zero, NaN or infinite scale.
  if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
  const double inner_width = inner.width / scale;
  const double inner_height = inner.height / scale;
  const double largest_width = monitor.width / scale * FIT_WIDTH_SHARE;
  const double largest_height = monitor.height / scale * FIT_HEIGHT_SHARE;
  if (inner_width <= largest_width + ROUNDING_SLACK && inner_height <= largest_height + ROUNDING_SLACK)
    return std::nullopt;
  return PixelSize{fitted_side(inner_width, largest_width, minimum.width),
                   fitted_side(inner_height, largest_height, minimum.height)};
}

}  // namespace kivrana
