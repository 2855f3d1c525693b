#pragma once
// Good-quality resizing: a separable Lanczos filter (core/resample_taps.hpp)
// run with vector instructions where the processor has them.
#include "core/rgb_image.hpp"

namespace kivrana {

// The area `from` of the source resized to width x height (both >= 1; the
// area lies inside the source and is not empty).
RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height);

}  // namespace kivrana
