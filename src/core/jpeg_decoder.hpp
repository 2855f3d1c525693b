#pragma once
// The decoder loop over libjpeg itself, so that a decode can be given up
// between its steps: the progress hook runs for every row of every scan.
#include <cstdint>
#include <span>

#include "core/dct_scale.hpp"
#include "core/result.hpp"
#include "core/rgb_image.hpp"
#include "core/stop_token.hpp"

namespace kivrana {

// The most scans a progressive file may have; more only cost time.
inline constexpr int MAX_JPEG_SCANS = 500;

// Told how far a decode has come, on the decoding thread.
class DecodeWatch {
 public:
  virtual ~DecodeWatch() = default;
  // Once the frame is read, before any row: whether rows come out while the
  // file is read, or only once all of it is (a file of several scans).
  virtual void started(bool rows_as_read) = 0;
  // Rows 0 .. rows - 1 of the picture are final.
  virtual void decoded(int rows) = 0;
};

// Decodes into `image`, already sized for the factor, as RGB. A truncated or
// slightly damaged file only warns and gives what is there, the rest grey, as
// web engines show it. A raised stop gives up with ErrorCode::unavailable.
Status decode_rgb(std::span<const uint8_t> jpeg, ScaleFactor factor, const StopToken& stop, RgbImage& image,
                  DecodeWatch* watch = nullptr);

}  // namespace kivrana
