// A progressive JPEG whose last scan repeats 3,000 times: the time the
// decoder spends on it when let through, against the time to refuse it.
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/jpeg_codec.hpp"

using namespace kivrana;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int WIDTH = 2000, HEIGHT = 1500, REPEATS = 3000;

std::vector<uint8_t> progressive_jpeg() {
  // Each pixel gets the same three values: i % 3 * 40 + 96 gives 96, 136 and 176.
  std::vector<uint8_t> rgb(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
  // A flat picture: its scans are a few bytes each, so the file stays small.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(96 + i % 3 * 40);
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), WIDTH, 0, HEIGHT, TJPF_RGB, &buffer, &size, TJSAMP_420, 85, TJFLAG_PROGRESSIVE);
  std::vector<uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(handle);
  return out;
}

// Repeats everything from the last start-of-scan marker up to the end-of-image marker. Each copy
// costs the file few bytes but the decoder another pass over the picture's coefficients. Expects a
// complete JPEG that ends in the two-byte end marker.
std::vector<uint8_t> with_last_scan_repeated(std::vector<uint8_t> jpeg, int times) {
  // Searches backwards, so the first FF DA met opens the last scan. Compressed data can't imitate
  // it, since JPEG follows an FF data byte with 00.
  std::size_t sos = jpeg.size() - 2;
  while (sos > 0 && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) --sos;
  // Copied out first, as the insertions move the vector's contents. Both this copy and the
  // insertions stop 2 bytes short, which keeps the single end marker last.
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<long>(sos), jpeg.end() - 2);
  for (int i = 0; i < times; ++i) jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  return jpeg;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
  const auto bomb = with_last_scan_repeated(progressive_jpeg(), REPEATS);
  std::printf("progressive %d x %d, last scan repeated %d times: %zu KB\n", WIDTH, HEIGHT, REPEATS, bomb.size() / 1024);

  // Allocated before the clock starts, so only the decode is timed.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
  tjhandle handle = tjInitDecompress();
  auto start = Clock::now();
  // Calls TurboJPEG directly, with no limit on the number of scans.
  tjDecompress2(handle, bomb.data(), bomb.size(), pixels.data(), WIDTH, 0, HEIGHT, TJPF_RGB, 0);
  const double let_through = seconds_since(start);
  tjDestroy(handle);

  start = Clock::now();
  // The known size is passed in and the scale is 1/1, so the call is asked for the same picture as
  // the direct decode, without a timed header read.
  const auto refused = decode_jpeg(bomb, JpegHeader{WIDTH, HEIGHT}, ScaleFactor{1, 1});
  const double checked = seconds_since(start);

  std::printf("decoded without a scan check: %.3f s\n", let_through);
  std::printf("decode_jpeg: %.6f s (%s)\n", checked, refused ? "decoded" : refused.error().c_str());
  std::printf("ratio: %.0f x\n", let_through / checked);
  return 0;
}
