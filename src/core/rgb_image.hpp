#pragma once
// A decoded picture: rows of packed 8-bit RGB, top row first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivrana {

// An area of a picture in pixel units; edges may fall inside pixels.
struct PixelBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

struct RgbImage {
  static constexpr int CHANNELS = 3;

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * CHANNELS bytes

  static RgbImage blank(int width, int height) {
    return {width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * CHANNELS)};
  }
  const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * CHANNELS; }
  uint8_t* at(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * CHANNELS; }
};

}  // namespace kivrana
