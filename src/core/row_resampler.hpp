#pragma once
// The resize of core/image_resample.hpp taken one source row at a time, so a
// resize can follow a decode as its rows come out. It keeps only the few
// rows resized across that the next output row reads.
#include <cstdint>
#include <vector>

#include "core/resample_taps.hpp"
#include "core/rgb_image.hpp"

namespace kivrana {

// Takes the output rows, in order, as soon as each is complete.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Where output row y (width pixels of packed RGB) is to be written.
  virtual uint8_t* row(int y) = 0;
  // Output row y is written.
  virtual void written(int y) = 0;
};

class RowResampler {
 public:
  // Output rows y_begin .. y_end - 1 of the area `from` of a source
  // source_width x source_height resized to width x height; `rows` are the
  // taps down, filter_taps(source_height, from.y0, from.height(), height).
  RowResampler(int source_width, int source_height, const PixelBox& from, int width, int height,
               const TapTable& rows, int y_begin, int y_end);

  // The source rows these output rows read: first_row() .. end_row() - 1.
  int first_row() const { return row_first_; }
  int end_row() const { return row_end_; }

  // Source row `y`; rows outside first_row() .. end_row() - 1 are passed
  // over, the others must come in order.
  void add(int y, const uint8_t* source_row, RowSink& sink);

 private:
  uint8_t* slot(int y);
  void resize_across(const uint8_t* source_row, uint8_t* out);

  int source_width_;
  int width_;
  const TapTable& rows_;
  TapTable columns_;
  bool same_across_;
  bool same_down_;
  int y_next_;
  int y_end_;
  int row_first_;
  int row_end_;
  int slots_;
  std::vector<uint8_t> padded_;  // one source row with room for taps past its end
  std::vector<uint8_t> across_;  // the last `slots_` source rows, resized across
  std::vector<const uint8_t*> sources_;
};

}  // namespace kivrana
