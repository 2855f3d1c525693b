#pragma once
// A JPEG resized and encoded again on a second thread that follows the decode
// row by row, so the resize and the encode take place while the file is
// still being decoded. The bytes are those of the decode, resample and
// encode_jpeg done one after the other.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/jpeg_codec.hpp"
#include "core/result.hpp"
#include "core/rgb_image.hpp"
#include "core/stop_token.hpp"

namespace kivrana {

// What to make of the picture decoded at `factor`: the area `from` of it (in
// its stored orientation) at width x height and the JPEG quality.
struct RowRenderPlan {
  ScaleFactor factor;
  PixelBox from;
  int width = 0;
  int height = 0;
  int quality = 0;
};

struct RowRender {
  std::optional<std::vector<uint8_t>> jpeg;  // the copy, when the rows came as the file was read
  RgbImage decoded;                          // otherwise the whole picture, for the caller to resize
};

// Decode errors and a raised stop are those of decode_jpeg.
Result<RowRender> render_rows(std::span<const uint8_t> jpeg, const JpegHeader& header, const RowRenderPlan& plan,
                              const StopToken& stop);

}  // namespace kivrana
