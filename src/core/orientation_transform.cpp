/*
 * Turns and mirrors pictures by one table of whole-number coefficients, used in two directions.
 * apply_orientation moves each stored pixel to its shown place; stored_box takes a shown area back
 * by using the inverse orientation on the shown size. Pixels need a shift of one that box edges do
 * not.
 */
#include "core/orientation_transform.hpp"

#include <algorithm>
#include <cstring>

namespace kivrana {
namespace {

struct Affine {
  int a, b, c, d;
  double e, f;
};

// The table above for a picture of sw x sh.
Affine affine_for(int orientation, double sw, double sh) {
  switch (orientation) {
    case 2: return {-1, 0, 0, 1, sw, 0};
    case 3: return {-1, 0, 0, -1, sw, sh};
    case 4: return {1, 0, 0, -1, 0, sh};
    case 5: return {0, 1, 1, 0, 0, 0};
    case 6: return {0, 1, -1, 0, sh, 0};
    case 7: return {0, -1, -1, 0, sh, sw};
    case 8: return {0, -1, 1, 0, 0, sw};
    default: return {1, 0, 0, 1, 0, 0};
  }
}

// The quarter turns 6 and 8 undo each other; the mirrors and the half turn undo themselves.
int inverse_of(int orientation) {
  if (orientation == 6) return 8;
  if (orientation == 8) return 6;
  return orientation;
}

}  // namespace

bool swaps_axes(int orientation) { return orientation >= 5 && orientation <= 8; }

RgbImage apply_orientation(RgbImage stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const int sw = stored.width, sh = stored.height;
  RgbImage out = swaps_axes(orientation) ? RgbImage::blank(sh, sw) : RgbImage::blank(sw, sh);
  // Pixel centres: the pixel at x, y covers x .. x + 1, so its image starts
  // at the transformed corner minus one wherever a coefficient is negative.
  const Affine t = affine_for(orientation, sw, sh);
  // For orientation 2 and a width of 4, e is 4 - 1 = 3, so x = 0 lands at 3 and x = 3 at 0.
  const int e = static_cast<int>(t.e) - (t.a < 0 || t.c < 0 ? 1 : 0);
  const int f = static_cast<int>(t.f) - (t.b < 0 || t.d < 0 ? 1 : 0);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      std::memcpy(out.at(t.a * x + t.c * y + e, t.b * x + t.d * y + f), stored.at(x, y), RgbImage::CHANNELS);
    }
  }
  return out;
}

PixelBox stored_box(const PixelBox& shown, int orientation, int stored_width, int stored_height) {
  const bool swap = swaps_axes(orientation);
  const double shown_w = swap ? stored_height : stored_width;
  const double shown_h = swap ? stored_width : stored_height;
  const Affine t = affine_for(inverse_of(orientation), shown_w, shown_h);
  const double ax = t.a * shown.x0 + t.c * shown.y0 + t.e, ay = t.b * shown.x0 + t.d * shown.y0 + t.f;
  const double bx = t.a * shown.x1 + t.c * shown.y1 + t.e, by = t.b * shown.x1 + t.d * shown.y1 + t.f;
  // A turn or mirror can swap the corners, so they are sorted again. With orientation 6 and a
  // stored 4 x 3 picture, shown (0, 0)-(1, 1) maps to (0, 3) and (1, 2), giving (0, 2)-(1, 3).
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

}  // namespace kivrana
