/*
 * Filters the scaling factors that TurboJPEG offers and picks one for a wanted width, in integer
 * arithmetic throughout.
 */
#include "core/dct_scale.hpp"

#include <turbojpeg.h>

#include <cstdint>

namespace kivrana {

int scaled_size(int size, ScaleFactor factor) {
  // Adding denom - 1 rounds the division up: 1001 at 1/8 gives 1008 / 8 = 126.
  return static_cast<int>((static_cast<int64_t>(size) * factor.num + factor.denom - 1) / factor.denom);
}

ScaleFactor choose_dct_scale(int source_width, int needed_width, std::span<const ScaleFactor> factors) {
  ScaleFactor best{1, 1};
  for (const ScaleFactor& f : factors) {
    if (f.num <= 0 || f.num > f.denom) continue;
    // Fractions are compared by cross-multiplying; as the test is strict, the first of equal
    // factors stays.
    const bool smaller = static_cast<int64_t>(f.num) * best.denom < static_cast<int64_t>(best.num) * f.denom;
    if (smaller && scaled_size(source_width, f) >= needed_width) best = f;
  }
  return best;
}

const std::vector<ScaleFactor>& decoder_reductions() {
  static const std::vector<ScaleFactor> reductions = [] {
    std::vector<ScaleFactor> list;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
      if (factors[i].num <= factors[i].denom) list.push_back({factors[i].num, factors[i].denom});
    }
    return list;
  }();
  return reductions;
}

}  // namespace kivrana
