#pragma once
// JPEG decoding and encoding through libjpeg-turbo. Every call owns its own
// decoder handle and buffers, so calls run safely on any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "core/dct_scale.hpp"
#include "core/result.hpp"
#include "core/rgb_image.hpp"
#include "core/stop_token.hpp"

namespace kivrana {

inline constexpr int MAX_JPEG_SIDE = 65535;
inline constexpr int64_t MAX_JPEG_PIXELS = 250'000'000;

struct JpegHeader {
  int width = 0;
  int height = 0;
};

// The frame size; an error when the header cannot be read.
Result<JpegHeader> read_jpeg_header(std::span<const uint8_t> jpeg);

// Refuses pictures too large to decode, before anything is allocated.
Status check_decode_size(int width, int height);

// The whole picture decoded at the DCT factor, in its stored orientation. A
// progressive file with scans out of sequence or more than 500 scans fails.
// Once `stop` is raised the decode gives up at its next scan row with an
// error of the code "unavailable".
Result<RgbImage> decode_jpeg(std::span<const uint8_t> jpeg, const JpegHeader& header, ScaleFactor factor,
                             const StopToken& stop = StopToken());

// Baseline JPEG with 4:2:0 chroma at quality 1 to 100; no metadata.
Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& image, int quality);

}  // namespace kivrana
