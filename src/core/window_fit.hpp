#pragma once
// Fitting the window onto its monitor at start.
#include <optional>

namespace kivrana {

// Share of the monitor's full size (not its work area) the window may take.
inline constexpr double FIT_WIDTH_SHARE = 0.96;
inline constexpr double FIT_HEIGHT_SHARE = 0.92;

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The inner size, in logical pixels, to give a window whose inner size
// (physical pixels) passes the share of its monitor (physical pixels, with its
// scale factor); nothing when it already fits or the scale is unusable. A
// side that passes shrinks to the share, the other keeps its size; both are
// whole pixels rounded down, so the window stays within the share, and never
// below the window's minimum (logical pixels).
std::optional<PixelSize> fit_window_to_monitor(PixelSize monitor, double scale, PixelSize inner, PixelSize minimum);

}  // namespace kivrana
