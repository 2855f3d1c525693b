#include "core/image_resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kivrana {
namespace {

constexpr double LOBES = 3.0;
// Weights are fixed-point numbers with this many fraction bits; with 8-bit
// samples and the filter's total weight below 2, sums stay within 31 bits.
constexpr int PRECISION = 22;
constexpr int32_t HALF = 1 << (PRECISION - 1);

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

// The source pixels start .. start + weights.size() - 1 that make one output pixel.
struct Taps {
  int start = 0;
  std::vector<int32_t> weights;
};

std::vector<Taps> taps_for(int in_size, double from, double length, int out_size) {
  const double scale = length / out_size;
  const double stretch = std::max(scale, 1.0);
  const double support = LOBES * stretch;
  std::vector<Taps> all(out_size);
  std::vector<double> exact;
  for (int i = 0; i < out_size; ++i) {
    const double centre = from + (i + 0.5) * scale;
    const int first = std::clamp(static_cast<int>(std::floor(centre - support + 0.5)), 0, in_size - 1);
    const int end = std::clamp(static_cast<int>(std::floor(centre + support + 0.5)), first + 1, in_size);
    exact.clear();
    double sum = 0;
    for (int j = first; j < end; ++j) {
      exact.push_back(lanczos((j + 0.5 - centre) / stretch));
      sum += exact.back();
    }
    Taps& taps = all[i];
    taps.start = first;
    for (double w : exact) taps.weights.push_back(static_cast<int32_t>(std::lround(w / sum * (1 << PRECISION))));
  }
  return all;
}

bool is_identity(int in_size, double from, double length, int out_size) {
  return from == 0 && length == in_size && out_size == in_size;
}

uint8_t to_byte(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum >> PRECISION, 0, 255)); }

// sum += weight * row, in blocks of a fixed length so the compiler turns
// them into vector instructions.
void accumulate_row(int32_t* sum, const uint8_t* row, int32_t weight, std::size_t count) {
  constexpr std::size_t BLOCK = 16;
  std::size_t i = 0;
  for (; i + BLOCK <= count; i += BLOCK) {
    for (std::size_t k = 0; k < BLOCK; ++k) sum[i + k] += weight * row[i + k];
  }
  for (; i < count; ++i) sum[i] += weight * row[i];
}

}  // namespace

RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height) {
  constexpr int C = RgbImage::CHANNELS;
  const std::vector<Taps> rows = taps_for(source.height, from.y0, from.height(), height);
  const int row_first = rows.front().start;
  const int row_end = rows.back().start + static_cast<int>(rows.back().weights.size());

  // Horizontal pass over the rows the vertical pass reads.
  RgbImage across = RgbImage::blank(width, row_end - row_first);
  if (is_identity(source.width, from.x0, from.width(), width)) {
    std::memcpy(across.pixels.data(), source.at(0, row_first), across.pixels.size());
  } else {
    const std::vector<Taps> columns = taps_for(source.width, from.x0, from.width(), width);
    for (int y = row_first; y < row_end; ++y) {
      uint8_t* out = across.at(0, y - row_first);
      for (const Taps& taps : columns) {
        int32_t r = HALF, g = HALF, b = HALF;
        const uint8_t* in = source.at(taps.start, y);
        for (int32_t w : taps.weights) {
          r += w * in[0];
          g += w * in[1];
          b += w * in[2];
          in += C;
        }
        *out++ = to_byte(r);
        *out++ = to_byte(g);
        *out++ = to_byte(b);
      }
    }
  }
  if (is_identity(source.height, from.y0, from.height(), height)) return across;

  RgbImage out = RgbImage::blank(width, height);
  const std::size_t stride = static_cast<std::size_t>(width) * C;
  std::vector<int32_t> sum(stride);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), HALF);
    const Taps& taps = rows[y];
    for (std::size_t k = 0; k < taps.weights.size(); ++k) {
      accumulate_row(sum.data(), across.at(0, taps.start - row_first + static_cast<int>(k)), taps.weights[k], stride);
    }
    uint8_t* row = out.at(0, y);
    for (std::size_t i = 0; i < stride; ++i) row[i] = to_byte(sum[i]);
  }
  return out;
}

}  // namespace kivrana
