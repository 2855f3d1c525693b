#include "core/image_resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The source pixels start .. start + weights.size() - 1 that make one output pixel.
struct Taps {
  int start = 0;
  std::vector<float> weights;
};

std::vector<Taps> taps_for(int in_size, double from, double length, int out_size) {
  const double scale = length / out_size;
  const double stretch = std::max(scale, 1.0);
  const double support = LOBES * stretch;
  std::vector<Taps> all(out_size);
  for (int i = 0; i < out_size; ++i) {
    const double centre = from + (i + 0.5) * scale;
    const int first = std::clamp(static_cast<int>(std::floor(centre - support + 0.5)), 0, in_size - 1);
    const int end = std::clamp(static_cast<int>(std::floor(centre + support + 0.5)), first + 1, in_size);
    Taps& taps = all[i];
    taps.start = first;
    double sum = 0;
    for (int j = first; j < end; ++j) {
      const double w = lanczos((j + 0.5 - centre) / stretch);
      taps.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum != 0) {
      for (float& w : taps.weights) w = static_cast<float>(w / sum);
    }
  }
  return all;
}

bool is_identity(int in_size, double from, double length, int out_size) {
  return from == 0 && length == in_size && out_size == in_size;
}

uint8_t to_byte(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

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
        float sum[C] = {};
        const uint8_t* in = source.at(taps.start, y);
        for (float w : taps.weights) {
          for (int c = 0; c < C; ++c) sum[c] += w * in[c];
          in += C;
        }
        for (int c = 0; c < C; ++c) *out++ = to_byte(sum[c]);
      }
    }
  }
  if (is_identity(source.height, from.y0, from.height(), height)) return across;

  RgbImage out = RgbImage::blank(width, height);
  const std::size_t stride = static_cast<std::size_t>(width) * C;
  std::vector<float> sum(stride);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const Taps& taps = rows[y];
    for (std::size_t k = 0; k < taps.weights.size(); ++k) {
      const float w = taps.weights[k];
      const uint8_t* in = across.at(0, taps.start - row_first + static_cast<int>(k));
      for (std::size_t i = 0; i < stride; ++i) sum[i] += w * in[i];
    }
    uint8_t* row = out.at(0, y);
    for (std::size_t i = 0; i < stride; ++i) row[i] = to_byte(sum[i]);
  }
  return out;
}

}  // namespace kivrana
