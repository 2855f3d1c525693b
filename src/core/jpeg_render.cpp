/*
 * Renders a request by fixing the output size and crop in the picture as shown, then mapping them
 * back to the pixels as stored and decoded. Request, orientation, header and crop are checked
 * before any pixel is decoded. The work then goes either through render_rows, which may deliver
 * the finished JPEG, or through a whole decode, a resize, a turn and an encode. Decode failures
 * are passed on with failure(), so a stopped decode keeps its error code.
 */
#include "core/jpeg_render.hpp"

#include <algorithm>
#include <string>

#include "core/dct_scale.hpp"
#include "core/exif_orientation.hpp"
#include "core/image_resample.hpp"
#include "core/jpeg_codec.hpp"
#include "core/jpeg_row_render.hpp"
#include "core/orientation_transform.hpp"

namespace kivrana {
namespace {

// The request's own orientation is checked only in the given mode; the other modes ignore whatever
// it holds.
Result<int> orientation_for(std::span<const uint8_t> jpeg, const RenderRequest& request) {
  switch (request.orientation_mode) {
    case OrientationMode::from_file: return read_exif_orientation(jpeg);
    case OrientationMode::none: return 1;
    case OrientationMode::given:
      if (request.orientation < 1 || request.orientation > 8) {
        return Error{"orientation out of range: " + std::to_string(request.orientation)};
      }
      return request.orientation;
  }
  return 1;
}

Result<CropRect> area_shown(const RenderRequest& request, int shown_width, int shown_height) {
  if (!request.crop) return CropRect{0, 0, shown_width, shown_height};
  const CropRect& c = *request.crop;
  // Written as a subtraction so that a huge x plus width cannot overflow. In a picture 4000 wide,
  // a crop 1000 wide may start at 3000 but not at 3001.
  if (c.width < 1 || c.height < 1 || c.x < 0 || c.y < 0 || c.x > shown_width - c.width ||
      c.y > shown_height - c.height) {
    return Error{"crop rectangle outside the picture", ErrorCode::bad_request};
  }
  return c;
}

// True when the area is the whole picture at its own size.
bool is_whole(const RgbImage& image, const PixelBox& area, int width, int height) {
  // The edges are compared exactly; if rounding moves one slightly, the picture is just resampled
  // instead of moved.
  return area.x0 == 0 && area.y0 == 0 && area.x1 == image.width && area.y1 == image.height && width == image.width &&
         height == image.height;
}

}  // namespace

Result<EncodedImage> render_jpeg(std::span<const uint8_t> jpeg, const RenderRequest& request, const StopToken& stop) {
  if (request.target_width < 1) return Error{"target width must be positive"};
  if (request.quality < 1 || request.quality > 100) {
    return Error{"JPEG quality out of range: " + std::to_string(request.quality)};
  }
  const Result<int> orientation = orientation_for(jpeg, request);
  if (!orientation) return Error{orientation.error()};
  const Result<JpegHeader> header = read_jpeg_header(jpeg);
  if (!header) return Error{header.error()};

  const bool swap = swaps_axes(*orientation);
  // Crop and target width count in shown pixels: a file stored as 4000 x 3000 with orientation 6
  // is 3000 x 4000 here.
  const int shown_width = swap ? header->height : header->width;
  const int shown_height = swap ? header->width : header->height;
  const Result<CropRect> area = area_shown(request, shown_width, shown_height);
  if (!area) return area.failure();

  const int out_width = std::min(request.target_width, area->width);
  // Rounds up, in 64 bits: an area of 3000 x 2000 at width 1000 gives 2002999 / 3000 = 667 rows,
  // where plain division gives 666.
  const int out_height = static_cast<int>(
      (static_cast<int64_t>(out_width) * area->height + area->width - 1) / area->width);
  // Chosen from the crop's width, not the picture's, so a narrow crop is not reduced below the
  // width asked for.
  const ScaleFactor factor = choose_dct_scale(area->width, out_width, decoder_reductions());

  const int decoded_width = scaled_size(header->width, factor), decoded_height = scaled_size(header->height, factor);
  const PixelBox shown{double(area->x), double(area->y), double(area->x + area->width),
                       double(area->y + area->height)};
  const PixelBox full = stored_box(shown, *orientation, header->width, header->height);
  // The ratio comes from the real decoded size, since scaled sizes are whole pixels: 1001 columns
  // at 1/8 decode to 126, a ratio slightly above 0.125.
  const double kx = double(decoded_width) / header->width, ky = double(decoded_height) / header->height;
  const PixelBox from{full.x0 * kx, full.y0 * ky, full.x1 * kx, full.y1 * ky};
  // The resize runs before the turn, so its output size is in stored order, with the sides
  // exchanged again when the orientation swaps them.
  const int width = swap ? out_height : out_width, height = swap ? out_width : out_height;

  // With threads to spare, a picture stored upright is resized and encoded
  // while it is decoded; a file whose rows come only at its end is then
  // decoded whole and resized on all the threads.
  std::optional<RgbImage> whole_picture;
  if (request.threads > 1 && *orientation == 1) {
    Result<RowRender> rows = render_rows(jpeg, *header, {factor, from, width, height, request.quality}, stop);
    if (!rows) return rows.failure();
    if (rows->jpeg) return EncodedImage{std::move(*rows->jpeg), width, height};
    // Without a finished JPEG, the picture render_rows decoded is used below, which saves a second
    // decode.
    whole_picture = std::move(rows->decoded);
  }

  // Buffers are released as soon as the next step has its own, so a
  // full-size render holds at most two copies of the picture.
  RgbImage sized;
  {
    if (!whole_picture) {
      Result<RgbImage> decoded = decode_jpeg(jpeg, *header, factor, stop);
      if (!decoded) return decoded.failure();
      whole_picture = std::move(*decoded);
    }
    RgbImage& decoded = *whole_picture;
    sized = is_whole(decoded, from, width, height) ? std::move(decoded)
                                                   : resample(decoded, from, width, height, request.threads);
    // Frees the decoded pixels before the turn and the encode allocate theirs. It must follow the
    // resize, because `decoded` refers to this picture.
    whole_picture.reset();
  }
  const RgbImage upright = apply_orientation(std::move(sized), *orientation);
  Result<std::vector<uint8_t>> encoded = encode_jpeg(upright, request.quality);
  if (!encoded) return Error{encoded.error()};
  // The size is read from the turned picture, as width and height above are still in stored order.
  return EncodedImage{std::move(*encoded), upright.width, upright.height};
}

}  // namespace kivrana
