#pragma once
// Good-quality resizing: a separable Lanczos filter (core/resample_taps.hpp)
// run with vector instructions where the processor has them.
#include "core/rgb_image.hpp"

namespace kivrana {

// The area `from` of the source resized to width x height (both >= 1; the
// area lies inside the source and is not empty). With threads > 1 the output
// rows are shared out in bands, one per thread; the bytes are the same.
RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height, unsigned threads = 1);

}  // namespace kivrana
