// The decoder's own cost of a fit copy: the median time to decode a JPEG at
// the DCT reduction the app picks for the width, with nothing else done.
// With a thread count, the machine's whole rate instead: that many threads
// decoding at once, as decodes per second.
// Usage: native_decode file width [threads]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/dct_scale.hpp"
#include "core/jpeg_codec.hpp"

using namespace kivrana;

namespace {

constexpr int RUNS = 7;
using Clock = std::chrono::steady_clock;

double median_ms(const std::vector<uint8_t>& jpeg, const JpegHeader& header, ScaleFactor factor) {
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    if (!decode_jpeg(jpeg, header, factor)) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[RUNS / 2];
}

// Every thread decodes RUNS times; the rate counts them all over the wall time.
double rate_per_second(const std::vector<uint8_t>& jpeg, const JpegHeader& header, ScaleFactor factor, int threads) {
  std::atomic<int> failed{0};
  const auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = 0; i < RUNS; ++i) {
        if (!decode_jpeg(jpeg, header, factor)) failed += 1;
      }
    });
  }
  for (auto& thread : pool) thread.join();
  if (failed > 0) return -1;
  return threads * RUNS / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: native_decode file width [threads]\n");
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
  const double figure = argc == 4 ? rate_per_second(jpeg, *header, factor, std::max(1, std::stoi(argv[3])))
                                  : median_ms(jpeg, *header, factor);
  if (figure < 0) return 1;
  std::printf("%.1f\n", figure);
  return 0;
}
