#pragma once
// The weights of a Lanczos filter (3 lobes) along one axis, as 16-bit fixed
// point numbers. Its support widens with the reduction, so downscaling
// averages every source pixel instead of skipping rows.
#include <cstdint>
#include <vector>

namespace kivrana {

inline constexpr int WEIGHT_BITS = 14;  // fraction bits of a weight

// Every output pixel i reads `count` source pixels from start[i] on, with
// weights[i * count ...]; count is even and the taps past a pixel's own
// support weigh 0, so the vector passes can take them in pairs. The weights
// of one output sum to exactly 1 << WEIGHT_BITS.
struct TapTable {
  int count = 0;
  std::vector<int> start;
  std::vector<int16_t> weights;
  int end = 0;  // one past the last source pixel with a weight

  const int16_t* weights_of(int i) const { return weights.data() + static_cast<std::size_t>(i) * count; }
};

// Taps that resize the span [from, from + length) of in_size source pixels
// to out_size pixels (the span lies inside the source and is not empty).
TapTable filter_taps(int in_size, double from, double length, int out_size);

}  // namespace kivrana
