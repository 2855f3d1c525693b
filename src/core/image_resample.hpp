#pragma once
// Good-quality resizing: a separable Lanczos filter (3 lobes) whose support
// widens with the reduction, so downscaling averages every source pixel
// instead of skipping rows.
#include "core/rgb_image.hpp"

namespace kivrana {

// The area `from` of the source resized to width x height (both >= 1; the
// area lies inside the source and is not empty).
RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height);

}  // namespace kivrana
