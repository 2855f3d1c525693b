// The decoder's own cost of a fit copy: the median time to decode a JPEG at
// the DCT reduction the app picks for the width, with nothing else done.
// Usage: native_decode file width
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dct_scale.hpp"
#include "core/jpeg_codec.hpp"

using namespace kivrana;

int main(int argc, char** argv) {
  constexpr int RUNS = 7;
  if (argc != 3) {
    std::fprintf(stderr, "usage: native_decode file width\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(file), {}};
  const Result<JpegHeader> header = read_jpeg_header(jpeg);
  if (!header) {
    std::fprintf(stderr, "%s\n", header.error().c_str());
    return 1;
  }
  const ScaleFactor factor = choose_dct_scale(header->width, std::stoi(argv[2]), decoder_reductions());
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!decode_jpeg(jpeg, *header, factor)) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.1f\n", times[RUNS / 2]);
  return 0;
}
