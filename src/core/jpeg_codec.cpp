/*
 * Reads a JPEG's size, decodes it to RGB and encodes RGB again, turning library failures into
 * Error values. The header and the encoder go through the TurboJPEG calls, while decode_jpeg hands
 * the pixels to decode_rgb once its size and scan checks have passed. The header given to
 * decode_jpeg must come from the same bytes, because the output picture is sized from it.
 */
#include "core/jpeg_codec.hpp"

#include <turbojpeg.h>

#include <memory>
#include <string>

#include "core/jpeg_decoder.hpp"
#include "core/jpeg_scans.hpp"

namespace kivrana {
namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct BufferFreer {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// Reads the text from the handle itself, so the handle must still be open.
Error codec_error(std::string_view action, tjhandle handle) {
  return Error{std::string(action) + ": " + tjGetErrorStr2(handle)};
}

}  // namespace

Result<JpegHeader> read_jpeg_header(std::span<const uint8_t> jpeg) {
  if (jpeg.empty()) return Error{"not a JPEG image: no data"};
  const Handle handle(tjInitDecompress());
  if (!handle) return Error{"cannot start the JPEG decoder"};
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0) {
    return codec_error("not a readable JPEG image", handle.get());
  }
  // A file cut short before its frame header reads as a frame of no size.
  if (width < 1 || height < 1) return Error{"not a readable JPEG image: no frame header"};
  return JpegHeader{width, height};
}

Status check_decode_size(int width, int height) {
  if (width < 1 || height < 1) return Error{"JPEG image has no pixels"};
  // Both sides can pass and the area still fail: 20000 x 12500 is exactly the limit, 20000 x 12501
  // is over it. The product is taken in 64 bits because 65535 x 65535 does not fit an int.
  if (width > MAX_JPEG_SIDE || height > MAX_JPEG_SIDE ||
      static_cast<int64_t>(width) * height > MAX_JPEG_PIXELS) {
    return Error{"JPEG image too large to decode: " + std::to_string(width) + " x " + std::to_string(height)};
  }
  return ok_status();
}

Result<RgbImage> decode_jpeg(std::span<const uint8_t> jpeg, const JpegHeader& header, ScaleFactor factor,
                             const StopToken& stop) {
  if (Status size = check_decode_size(header.width, header.height); !size) return Error{size.error()};
  if (Status scans = check_scan_progression(jpeg); !scans) return Error{scans.error()};
  // These sizes must equal the ones libjpeg computes for the same factor; decode_rgb fails on a
  // mismatch.
  RgbImage image = RgbImage::blank(scaled_size(header.width, factor), scaled_size(header.height, factor));
  if (Status decoded = decode_rgb(jpeg, factor, stop, image); !decoded) return decoded.failure();
  return image;
}

Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& image, int quality) {
  if (quality < 1 || quality > 100) return Error{"JPEG quality out of range: " + std::to_string(quality)};
  const Handle handle(tjInitCompress());
  if (!handle) return Error{"cannot start the JPEG encoder"};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int failed = tjCompress2(handle.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &buffer,
                                 &size, TJSAMP_420, quality, 0);
  // The library allocated this buffer, so it is owned before the result is checked and is freed
  // with tjFree on the error path as well as after the copy.
  const std::unique_ptr<unsigned char, BufferFreer> owned(buffer);
  if (failed != 0) return codec_error("cannot encode the JPEG image", handle.get());
  return std::vector<uint8_t>(buffer, buffer + size);
}

}  // namespace kivrana
