/*
 * Turns a resize along one axis into a table of integer weights, in two passes over the output
 * pixels. The first finds which source pixels each output covers and how wide the widest span is,
 * which fixes the row length of the table. The second evaluates the filter over each span and
 * scales the weights to the fixed sum. Both passes must compute the centre by the same formula, or
 * weights and spans would not match.
 */
#include "core/resample_taps.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivrana {
namespace {

constexpr double LOBES = 3.0;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

}  // namespace

TapTable filter_taps(int in_size, double from, double length, int out_size) {
  const double scale = length / out_size;
  // At least 1, so enlarging keeps the filter 3 source pixels wide on each side instead of
  // shrinking it.
  const double stretch = std::max(scale, 1.0);
  const double support = LOBES * stretch;
  struct Span {
    int first, end;
  };
  std::vector<Span> spans(out_size);
  int widest = 1;
  for (int i = 0; i < out_size; ++i) {
    const double centre = from + (i + 0.5) * scale;
    // Pixel j has its centre at j + 0.5. Reducing 8 pixels to 4 gives output 0 the centre 1.0 and
    // support 6, so the span is -5 to 7, clamped to 0 to 7.
    const int first = std::clamp(static_cast<int>(std::floor(centre - support + 0.5)), 0, in_size - 1);
    const int end = std::clamp(static_cast<int>(std::floor(centre + support + 0.5)), first + 1, in_size);
    spans[i] = {first, end};
    widest = std::max(widest, end - first);
  }

  TapTable table;
  // Rounds up to an even count: 7 becomes 8, and 8 stays.
  table.count = (widest + 1) & ~1;
  table.start.resize(out_size);
  table.weights.assign(static_cast<std::size_t>(out_size) * table.count, 0);
  std::vector<double> exact;
  for (int i = 0; i < out_size; ++i) {
    const double centre = from + (i + 0.5) * scale;
    const auto [first, end] = spans[i];
    exact.clear();
    double sum = 0;
    for (int j = first; j < end; ++j) {
      exact.push_back(lanczos((j + 0.5 - centre) / stretch));
      sum += exact.back();
    }
    int16_t* weights = table.weights.data() + static_cast<std::size_t>(i) * table.count;
    int total = 0, largest = 0;
    for (std::size_t k = 0; k < exact.size(); ++k) {
      // Dividing by the sum also makes up for the taps cut off at the edge of the source.
      weights[k] = static_cast<int16_t>(std::lround(exact[k] / sum * (1 << WEIGHT_BITS)));
      total += weights[k];
      if (weights[k] > weights[largest]) largest = static_cast<int>(k);
    }
    // Rounding leftovers go to the largest tap, so a flat area stays exactly flat.
    weights[largest] = static_cast<int16_t>(weights[largest] + (1 << WEIGHT_BITS) - total);
    table.start[i] = first;
    table.end = std::max(table.end, end);
  }
  return table;
}

}  // namespace kivrana
