#pragma once
// A JPEG turned into a smaller JPEG for display: decoded at the cheapest DCT
// reduction that still covers the asked width, resized with a good filter,
// turned upright and encoded again. Runs on any thread; everything it
// allocates is freed when it returns.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "core/stop_token.hpp"

namespace kivrana {

enum class OrientationMode {
  from_file,  // the file's own Exif orientation tag, as a web engine shows it
  given,      // RenderRequest::orientation, the file's tag ignored
  none,       // as stored, the file's tag ignored
};

// A rectangle in whole pixels of the full-size picture as shown (after the
// orientation is applied).
struct CropRect {
  int x = 0, y = 0, width = 0, height = 0;
};

inline constexpr int FIT_QUALITY = 92;
inline constexpr int THUMBNAIL_QUALITY = 82;

struct RenderRequest {
  int target_width = 0;  // output width; a larger one than the picture (or crop) has gives its full size
  OrientationMode orientation_mode = OrientationMode::from_file;
  int orientation = 1;  // 1 to 8, with OrientationMode::given
  int quality = FIT_QUALITY;
  std::optional<CropRect> crop;  // only this part of the picture
  unsigned threads = 1;          // threads the render may share
};

struct EncodedImage {
  std::vector<uint8_t> jpeg;  // without Exif, so nothing turns it again
  int width = 0;
  int height = 0;
};

// The output is target_width wide (capped at the source width, no
// upscaling) and as high as the proportions give, rounded up as a browser
// sizes a bitmap resized to a width. Unreadable, damaged beyond a truncation,
// oversized input and bad requests give an error; a raised stop gives up
// during the decode with ErrorCode::unavailable.
Result<EncodedImage> render_jpeg(std::span<const uint8_t> jpeg, const RenderRequest& request,
                                 const StopToken& stop = StopToken());

}  // namespace kivrana
