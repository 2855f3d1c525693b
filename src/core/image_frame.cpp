/*
 * Takes apart and builds binary frames, assembling numbers byte by byte so the layout does not
 * depend on the machine's byte order.
 */
#include "core/image_frame.hpp"

namespace kivrana {
namespace {

constexpr std::size_t kNumberSize = 4;

// Needs at least four bytes. The cast through uint8_t keeps a negative char from spreading its
// sign bits; 2C 01 00 00 reads as 300.
uint32_t read_number(std::string_view bytes) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < kNumberSize; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  return value;
}

void append_number(std::string& out, uint32_t value) {
  for (std::size_t i = 0; i < kNumberSize; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

Result<FramedRequest> split_framed_request(std::string_view body) {
  if (body.size() < kNumberSize) return Error{"the request is too short to hold its options"};
  const uint32_t length = read_number(body);
  if (length > MAX_FRAME_HEADER) return Error{"the request's options are too long"};
  // The first check keeps this subtraction from wrapping: a 10-byte body has room for at most 6
  // header bytes.
  if (length > body.size() - kNumberSize) return Error{"the request ends inside its options"};
  const std::string_view rest = body.substr(kNumberSize + length);
  // Both parts are views into `body`, which must outlive them.
  return FramedRequest{body.substr(kNumberSize, length),
                       {reinterpret_cast<const uint8_t*>(rest.data()), rest.size()}};
}

std::string framed_image(const EncodedImage& image) {
  std::string out;
  out.reserve(2 * kNumberSize + image.jpeg.size());
  append_number(out, static_cast<uint32_t>(image.width));
  append_number(out, static_cast<uint32_t>(image.height));
  out.append(image.jpeg.begin(), image.jpeg.end());
  return out;
}

}  // namespace kivrana
