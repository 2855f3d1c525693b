#pragma once
// The eight EXIF orientations as pixel transforms. A stored pixel at x, y of
// a picture of sw x sh pixels lands at a*x + c*y + e, b*x + d*y + f:
//   2 mirror left to right   -1, 0, 0, 1, sw, 0
//   3 turn 180               -1, 0, 0, -1, sw, sh
//   4 mirror top to bottom    1, 0, 0, -1, 0, sh
//   5 transpose               0, 1, 1, 0, 0, 0       (result sh x sw)
//   6 turn 90 clockwise       0, 1, -1, 0, sh, 0     (result sh x sw)
//   7 transverse              0, -1, -1, 0, sh, sw   (result sh x sw)
//   8 turn 90 anticlockwise   0, -1, 1, 0, 0, sw     (result sh x sw)
// Any other value leaves the picture as it is.
#include "core/rgb_image.hpp"

namespace kivrana {

// True for 5 to 8, which exchange width and height.
bool swaps_axes(int orientation);

RgbImage apply_orientation(RgbImage stored, int orientation);

// The area of the stored picture (stored_width x stored_height) that shows
// as `shown` once the orientation is applied.
PixelBox stored_box(const PixelBox& shown, int orientation, int stored_width, int stored_height);

}  // namespace kivrana
