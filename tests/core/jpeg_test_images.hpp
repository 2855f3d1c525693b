#pragma once
// Small JPEG files made on the spot for the decoding tests.
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/rgb_image.hpp"

namespace kivrana::test_images {

using Painter = std::function<void(int x, int y, uint8_t* rgb)>;

inline RgbImage paint(int width, int height, const Painter& painter) {
  RgbImage image = RgbImage::blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) painter(x, y, image.at(x, y));
  return image;
}

// Red grows to the right, green downwards: every mirror or turn shows.
inline RgbImage gradient(int width, int height) {
  return paint(width, height, [&](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
    p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
    p[2] = 64;
  });
}

inline std::vector<uint8_t> encode(const RgbImage& image, int quality = 98, int subsampling = TJSAMP_444,
                                   int flags = 0) {
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle, image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &buffer, &size, subsampling,
                  quality, flags) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle));
  }
  std::vector<uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(handle);
  return out;
}

inline RgbImage decode(const std::vector<uint8_t>& jpeg) {
  tjhandle handle = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle));
  }
  RgbImage image = RgbImage::blank(w, h);
  if (tjDecompress2(handle, jpeg.data(), jpeg.size(), image.pixels.data(), w, 0, h, TJPF_RGB, 0) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle));
  }
  tjDestroy(handle);
  return image;
}

// An Exif APP1 segment holding only the orientation tag, in big-endian TIFF.
inline std::vector<uint8_t> exif_segment(int orientation) {
  const auto o = static_cast<uint8_t>(orientation);
  return {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,    'M', 'M', 0, 42, 0, 0, 0, 8,
          0,    1,    0x01, 0x12, 0,    3,    0,   0,   0, 1, 0,   o,   0, 0,  0, 0, 0, 0};
}

// The file with the segment placed right after its start marker.
inline std::vector<uint8_t> with_segment(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& segment) {
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

inline std::vector<uint8_t> with_orientation(std::vector<uint8_t> jpeg, int orientation) {
  return with_segment(std::move(jpeg), exif_segment(orientation));
}

// The file with its last scan (SOS segment and data) repeated before the end marker.
inline std::vector<uint8_t> with_last_scan_repeated(std::vector<uint8_t> jpeg, int times) {
  std::size_t sos = jpeg.size() - 2;
  while (sos > 0 && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) --sos;
  if (sos == 0) throw std::runtime_error("no scan");
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<long>(sos), jpeg.end() - 2);
  for (int i = 0; i < times; ++i) jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  return jpeg;
}

// The file with the frame size in its SOF0 header replaced.
inline std::vector<uint8_t> with_frame_size(std::vector<uint8_t> jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  throw std::runtime_error("no SOF0 header");
}

// The transform table applied to the centre of each stored pixel.
inline RgbImage turned_by_table(const RgbImage& in, int o) {
  const double sw = in.width, sh = in.height;
  struct { double a, b, c, d, e, f; } t[] = {
      {1, 0, 0, 1, 0, 0},   {1, 0, 0, 1, 0, 0},    {-1, 0, 0, 1, sw, 0},  {-1, 0, 0, -1, sw, sh},
      {1, 0, 0, -1, 0, sh}, {0, 1, 1, 0, 0, 0},    {0, 1, -1, 0, sh, 0},  {0, -1, -1, 0, sh, sw},
      {0, -1, 1, 0, 0, sw},
  };
  const auto& m = t[o];
  RgbImage out = o >= 5 ? RgbImage::blank(in.height, in.width) : RgbImage::blank(in.width, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const int dx = static_cast<int>(std::floor(m.a * cx + m.c * cy + m.e));
      const int dy = static_cast<int>(std::floor(m.b * cx + m.d * cy + m.f));
      std::copy_n(in.at(x, y), 3, out.at(dx, dy));
    }
  }
  return out;
}

// Largest and mean difference of two pictures of one size, over all channels.
struct Difference {
  int largest = 0;
  double mean = 0;
};

inline Difference difference(const RgbImage& a, const RgbImage& b) {
  Difference d;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int delta = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    d.largest = std::max(d.largest, delta);
    sum += delta;
  }
  d.mean = a.pixels.empty() ? 0 : sum / a.pixels.size();
  return d;
}

}  // namespace kivrana::test_images
