/*
 * Resizes packed RGB with plain loops, summing weight times sample in 32-bit integers and turning
 * each sum into one byte.
 */
#include <algorithm>

#include "core/resample_passes.hpp"

namespace kivrana {
namespace {

// Added before the shift so that a sum rounds to the nearest value: 1.5 is 24576, plus 8192 makes
// 32768, which shifts to 2.
constexpr int32_t HALF = 1 << (WEIGHT_BITS - 1);

// Negative filter weights can push a sum below 0 or above 255, so it is clamped before it narrows
// to a byte.
uint8_t to_byte(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum >> WEIGHT_BITS, 0, 255)); }

}  // namespace

void filter_across_plain(const uint8_t* in, const TapTable& columns, uint8_t* out) {
  const int outputs = static_cast<int>(columns.start.size());
  for (int i = 0; i < outputs; ++i) {
    const uint8_t* pixel = in + static_cast<std::size_t>(columns.start[i]) * 3;
    const int16_t* weights = columns.weights_of(i);
    int32_t r = HALF, g = HALF, b = HALF;
    for (int k = 0; k < columns.count; ++k, pixel += 3) {
      r += weights[k] * pixel[0];
      g += weights[k] * pixel[1];
      b += weights[k] * pixel[2];
    }
    *out++ = to_byte(r);
    *out++ = to_byte(g);
    *out++ = to_byte(b);
  }
}

void filter_down_plain(const uint8_t* const* rows, const int16_t* weights, int count, std::size_t bytes,
                       uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) {
    int32_t sum = HALF;
    for (int k = 0; k < count; ++k) sum += weights[k] * rows[k][i];
    out[i] = to_byte(sum);
  }
}

}  // namespace kivrana
