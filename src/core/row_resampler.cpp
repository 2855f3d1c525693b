#include "core/row_resampler.hpp"

#include <algorithm>
#include <cstring>

#include "core/resample_passes.hpp"

namespace kivrana {
namespace {

constexpr int C = RgbImage::CHANNELS;

bool is_identity(int in_size, double from, double length, int out_size) {
  return from == 0 && length == in_size && out_size == in_size;
}

}  // namespace

RowResampler::RowResampler(int source_width, int source_height, const PixelBox& from, int width, int height,
                           const TapTable& rows, int y_begin, int y_end)
    : source_width_(source_width),
      width_(width),
      rows_(rows),
      same_across_(is_identity(source_width, from.x0, from.width(), width)),
      same_down_(is_identity(source_height, from.y0, from.height(), height)),
      y_next_(y_begin),
      y_end_(y_end) {
  if (same_down_) {
    row_first_ = y_begin;
    row_end_ = y_end;
    slots_ = 0;
  } else {
    // Taps that weigh 0 may lie past the last row with a weight; any row read will do for them.
    row_first_ = rows.start[y_begin];
    row_end_ = std::min(rows.end, rows.start[y_end - 1] + rows.count);
    slots_ = std::min(rows.count, row_end_ - row_first_);
    sources_.resize(rows.count);
  }
  if (!same_across_) {
    columns_ = filter_taps(source_width, from.x0, from.width(), width);
    padded_.assign(static_cast<std::size_t>(source_width + columns_.count + 2) * C, 0);
  }
  across_.resize(static_cast<std::size_t>(width) * C * slots_);
}

uint8_t* RowResampler::slot(int y) {
  return across_.data() + static_cast<std::size_t>(width_) * C * ((y - row_first_) % slots_);
}

void RowResampler::resize_across(const uint8_t* source_row, uint8_t* out) {
  if (same_across_) {
    std::memcpy(out, source_row, static_cast<std::size_t>(width_) * C);
    return;
  }
  std::memcpy(padded_.data(), source_row, static_cast<std::size_t>(source_width_) * C);
  filter_across_vector(padded_.data(), columns_, out);
}

void RowResampler::add(int y, const uint8_t* source_row, RowSink& sink) {
  if (y < row_first_ || y >= row_end_) return;
  if (same_down_) {
    resize_across(source_row, sink.row(y_next_));
    sink.written(y_next_++);
    return;
  }
  resize_across(source_row, slot(y));
  // Every output row whose last source row has come; the rows it reads are still in the slots.
  const std::size_t stride = static_cast<std::size_t>(width_) * C;
  while (y_next_ < y_end_ && std::min(rows_.start[y_next_] + rows_.count, row_end_) - 1 <= y) {
    for (int k = 0; k < rows_.count; ++k) sources_[k] = slot(std::min(rows_.start[y_next_] + k, row_end_ - 1));
    filter_down_vector(sources_.data(), rows_.weights_of(y_next_), rows_.count, stride, sink.row(y_next_));
    sink.written(y_next_++);
  }
}

}  // namespace kivrana
