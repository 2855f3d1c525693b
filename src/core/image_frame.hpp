#pragma once
// The binary frames of the image service: a request carrying its own bytes
// (a small header text ahead of the JPEG) and the answer (the picture's size
// ahead of the JPEG).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/jpeg_render.hpp"
#include "core/result.hpp"

namespace kivrana {

// Largest header text a request may carry; its options are a few numbers.
inline constexpr std::size_t MAX_FRAME_HEADER = 4096;

struct FramedRequest {
  std::string_view header;          // the options, as JSON text
  std::span<const uint8_t> image;  // the JPEG
};

// Splits a body of: header length (4 bytes, little-endian), the header, the
// JPEG. A length past the body's end or above MAX_FRAME_HEADER is an error.
Result<FramedRequest> split_framed_request(std::string_view body);

// Width and height (4 bytes each, little-endian), then the JPEG.
std::string framed_image(const EncodedImage& image);

}  // namespace kivrana
