#include "core/resample_passes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kivrana {
namespace {

// Noise reaches both ends of the range, where the filter's negative lobes
// push sums below 0 and above 255; the gradient is a smooth photo-like area.
std::vector<uint8_t> generated_row(int pixels, bool noise, unsigned seed) {
  std::vector<uint8_t> row(static_cast<std::size_t>(pixels) * 3);
  std::minstd_rand random(seed);
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i] = noise ? static_cast<uint8_t>(random() & 0xff) : static_cast<uint8_t>(i * 255 / row.size());
  }
  return row;
}

struct Case {
  int in_size;
  double from, length;
  int out_size;
};

// Reductions left after a DCT scale, strong ones, enlargements, fractional
// crops, and sizes below and around one vector block.
const Case CASES[] = {
    {3000, 0, 3000, 2516}, {3096, 0, 3096, 2516}, {600, 0, 600, 300},  {997, 0, 997, 130},
    {64, 0, 64, 96},       {500, 37.25, 201.5, 160}, {7, 0, 7, 5},     {4, 0, 4, 1},
    {1, 0, 1, 3},          {33, 0.5, 31.75, 17},     {5, 0, 5, 97},     {100, 0.3, 2.4, 50},
};

TEST(ResamplePasses, VectorAcrossGivesThePlainBytes) {
  for (const Case& c : CASES) {
    for (bool noise : {true, false}) {
      const TapTable columns = filter_taps(c.in_size, c.from, c.length, c.out_size);
      std::vector<uint8_t> in = generated_row(c.in_size, noise, 7);
      in.resize(static_cast<std::size_t>(c.in_size + columns.count + 2) * 3, 0);
      std::vector<uint8_t> plain(static_cast<std::size_t>(c.out_size) * 3), vector(plain.size());
      filter_across_plain(in.data(), columns, plain.data());
      filter_across_vector(in.data(), columns, vector.data());
      EXPECT_EQ(vector, plain) << c.in_size << " -> " << c.out_size << (noise ? " noise" : " gradient");
    }
  }
}

TEST(ResamplePasses, VectorDownGivesThePlainBytes) {
  for (const Case& c : CASES) {
    const TapTable rows = filter_taps(c.in_size, c.from, c.length, c.out_size);
    for (std::size_t bytes : {std::size_t{3}, std::size_t{15}, std::size_t{16}, std::size_t{47}, std::size_t{7548}}) {
      std::vector<std::vector<uint8_t>> source;
      for (int k = 0; k < rows.count; ++k) source.push_back(generated_row(static_cast<int>(bytes), k % 3 != 1, k));
      std::vector<const uint8_t*> pointers;
      for (const auto& row : source) pointers.push_back(row.data());
      for (int y = 0; y < c.out_size; ++y) {
        std::vector<uint8_t> plain(bytes * 3), vector(bytes * 3);
        filter_down_plain(pointers.data(), rows.weights_of(y), rows.count, bytes * 3, plain.data());
        filter_down_vector(pointers.data(), rows.weights_of(y), rows.count, bytes * 3, vector.data());
        ASSERT_EQ(vector, plain) << c.in_size << " -> " << c.out_size << ", row " << y << ", " << bytes * 3
                                 << " bytes";
      }
    }
  }
}

TEST(ResampleTaps, EveryOutputWeighsExactlyOneAndStaysInside) {
  for (const Case& c : CASES) {
    const TapTable taps = filter_taps(c.in_size, c.from, c.length, c.out_size);
    ASSERT_EQ(taps.count % 2, 0);
    ASSERT_LE(taps.end, c.in_size);
    for (int i = 0; i < c.out_size; ++i) {
      int sum = 0;
      for (int k = 0; k < taps.count; ++k) {
        sum += taps.weights_of(i)[k];
        if (taps.start[i] + k >= taps.end) {
          EXPECT_EQ(taps.weights_of(i)[k], 0) << "a weight past the last pixel read";
        }
      }
      EXPECT_EQ(sum, 1 << WEIGHT_BITS) << c.in_size << " -> " << c.out_size << " at " << i;
    }
  }
}

}  // namespace
}  // namespace kivrana
