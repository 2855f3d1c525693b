#pragma once
// The two passes of the separable resize, each in a plain form and a vector
// form; both do the same integer sums, so they give the same bytes.
#include <cstddef>
#include <cstdint>

#include "core/resample_taps.hpp"

namespace kivrana {

// One row of packed RGB resized across by `columns`. `in` must be readable
// for (columns.end + columns.count) pixels and 4 bytes more: taps that weigh
// 0 still read.
void filter_across_plain(const uint8_t* in, const TapTable& columns, uint8_t* out);
void filter_across_vector(const uint8_t* in, const TapTable& columns, uint8_t* out);

// One output row of `bytes` bytes: the sum of `count` (even) source rows
// times their weights.
void filter_down_plain(const uint8_t* const* rows, const int16_t* weights, int count, std::size_t bytes,
                       uint8_t* out);
void filter_down_vector(const uint8_t* const* rows, const int16_t* weights, int count, std::size_t bytes,
                        uint8_t* out);

}  // namespace kivrana
