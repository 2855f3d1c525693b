// Host-side decode figures: fit-size (1920 px, quality 92), thumbnail
// (192 px, quality 82) and full-size (quality 92) renders of generated 24 and 45 megapixel JPEGs, and
// photos per second with 2 and 8 renders in flight on the decode pool; and
// a fit copy for a 2,516 px stage step by step beside the decoder's own
// 1/2-scale decode of the same file.
// Extra JPEG paths on the command line are measured the same way.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/dct_scale.hpp"
#include "core/decode_pool.hpp"
#include "core/image_resample.hpp"
#include "core/jpeg_codec.hpp"
#include "core/jpeg_render.hpp"

using namespace kivrana;
using Clock = std::chrono::steady_clock;

namespace {

// Odd, so that times[7 / 2] is times[3], the true middle of the sorted runs with three on either
// side.
constexpr int RUNS = 7;
constexpr int FIT_WIDTH = 1920, THUMB_WIDTH = 192;
constexpr int STAGE_WIDTH = 2516;  // a fit copy for a wide, high-density screen
constexpr int PHOTOS_PER_THROUGHPUT_RUN = 24;

// The compressed file is held in memory, so no measurement includes reading from disk.
struct Sample {
  std::string name;
  std::vector<uint8_t> jpeg;
};

// Soft gradients with sensor-like noise, encoded as a camera would (4:2:0, quality 92).
std::vector<uint8_t> generated_photo(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // The fixed seed gives the same pixels, and so the same work to decode, on each run of the
  // program.
  std::minstd_rand noise(42);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // One value from -8 to 8 is shared by the three channels, so the noise changes brightness
      // rather than hue.
      const int n = static_cast<int>(noise() % 17) - 8;
      // The clamp keeps noise from wrapping around in a byte: at x = 5999 of 6000 the gradient is
      // 254, and 254 + 8 = 262 would be stored as 6.
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / width + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / height + n, 0, 255));
      // A checkerboard of 97 by 61 pixel tiles, alternating 60 and 180 before the noise, adds hard
      // edges to the two gradients.
      p[2] = static_cast<uint8_t>(std::clamp(((x / 97 + y / 61) % 2) * 120 + 60 + n, 0, 255));
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows. With a null buffer the library allocates the output itself,
  // which is why it is copied and then released with tjFree.
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &buffer, &size, TJSAMP_420, 92, 0);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(handle);
  return jpeg;
}

RenderRequest request(int width, int quality) {
  RenderRequest r;
  r.target_width = width;
  r.quality = quality;
  return r;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times whole renders. The clock is read before the result is checked and destroyed, so freeing
// the image is not counted. The first failure gives -1 instead of a median, and the table prints
// that as it is.
double median_ms(const std::vector<uint8_t>& jpeg, const RenderRequest& r) {
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    const Result<EncodedImage> out = render_jpeg(jpeg, r);
    times.push_back(ms_since(start));
    if (!out) {
      std::fprintf(stderr, "render failed: %s\n", out.error().c_str());
      return -1;
    }
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Unlike median_ms, this counts everything inside the step, including the destruction of a result
// the step discards.
template <typename Step>
double median_of(Step step) {
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    step();
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The fit copy at the stage width step by step, beside the decoder's own
// 1/2-scale decode of the same file (the least a fit copy can cost).
void stage_breakdown(const Sample& s) {
  const JpegHeader header = *read_jpeg_header(s.jpeg);
  // Never wider than the source: a photo 1600 px wide is measured at 1600, not enlarged to 2516.
  const int width = std::min(STAGE_WIDTH, header.width);
  // For a 6000 px source 1/2 leaves 3000 px, enough for 2516, while 3/8 would leave only 2250.
  const ScaleFactor factor = choose_dct_scale(header.width, width, decoder_reductions());
  const RgbImage decoded = *decode_jpeg(s.jpeg, header, factor);
  // Rounds up: 2516 px of a 6000 x 4000 photo gives 1677.33, so 1678 rows. It uses the header's
  // size, not the decoded one, whose own rounding would shift the proportions.
  const int height = static_cast<int>((static_cast<int64_t>(width) * header.height + header.width - 1) / header.width);
  const PixelBox all{0, 0, double(decoded.width), double(decoded.height)};
  // Made once outside the timed steps, so that the encode below is measured without the resize
  // before it.
  const RgbImage sized = resample(decoded, all, width, height);

  const double decode_ms = median_of([&] { (void)decode_jpeg(s.jpeg, header, factor); });
  const double resample_ms = median_of([&] { (void)resample(decoded, all, width, height); });
  // Keeping the decoded height leaves only the width to change, which separates the horizontal
  // pass from the full resample above.
  const double across_ms = median_of([&] { (void)resample(decoded, all, width, decoded.height); });
  const double encode_ms = median_of([&] { (void)encode_jpeg(sized, FIT_QUALITY); });
  const double render_ms = median_ms(s.jpeg, request(width, FIT_QUALITY));
  RenderRequest shown = request(width, FIT_QUALITY);
  // Half the hardware threads, from 1 to 6: 16 give 6, 4 give 2, and an unknown count, reported as
  // 0, gives 1.
  shown.threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);  // as the image service asks
  const double shown_ms = median_ms(s.jpeg, shown);
  // Fixed at 1/2 whatever factor was chosen above, so a wide photo whose fit copy decodes at a
  // smaller scale can come out below a ratio of 1.
  const double native_ms = median_of([&] { (void)decode_jpeg(s.jpeg, header, ScaleFactor{1, 2}); });
  std::printf("%s, fit %d px (decoded at %d/%d to %d px):\n", s.name.c_str(), width, factor.num, factor.denom,
              decoded.width);
  std::printf("  decode %.1f ms, resample %.1f ms (horizontal pass alone %.1f ms), encode %.1f ms\n", decode_ms,
              resample_ms, across_ms, encode_ms);
  std::printf("  fit copy %.1f ms (%.1f ms for the shown photo: resize and encode beside the decode, on %u threads "
              "for a file of several scans); native 1/2-scale decode %.1f ms; ratio %.2f / %.2f (goal <= 2)\n",
              render_ms, shown_ms, shown.threads, native_ms, render_ms / native_ms, shown_ms / native_ms);
}

// Keeps `in_flight` renders submitted at a time until `total` are done.
double photos_per_second(const std::vector<uint8_t>& jpeg, int in_flight, int total) {
  // Created before the clock starts, so starting the worker threads is not part of the rate.
  DecodePool pool;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, done = 0;
  const auto start = Clock::now();
  for (int submitted = 0; submitted < total; ++submitted) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running < in_flight; });
    // Counted before submitting, because a worker may finish the render and lower the count before
    // submit returns.
    ++running;
    lock.unlock();
    const Status queued = pool.submit([&] { return render_jpeg(jpeg, request(FIT_WIDTH, FIT_QUALITY)); },
                                      [&](Result<EncodedImage>) {
                                        // Runs on a worker thread. The result is ignored, so a
                                        // failed render also counts as done and the last wait
                                        // still ends.
                                        std::lock_guard guard(mutex);
                                        --running;
                                        ++done;
                                        // Notified with the mutex held: the waiting thread cannot
                                        // return and destroy the condition variable until this
                                        // callback lets go.
                                        changed.notify_all();
                                      });
    if (!queued) {
      std::fprintf(stderr, "submit refused: %s\n", queued.error().c_str());
      return -1;
    }
  }
  std::unique_lock lock(mutex);
  // The last renders are still running when the loop ends, and their callbacks use this function's
  // locals by reference, so it must not return before they finish.
  changed.wait(lock, [&] { return done == total; });
  // For example, 24 photos in 6000 ms are 4 photos per second.
  return total / (ms_since(start) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Sample> samples;
  std::fprintf(stderr, "generating test photos...\n");
  // Must stay first: the throughput runs at the end use samples[0] as the 24 MP photo.
  samples.push_back({"generated 6000 x 4000 (24 MP)", generated_photo(6000, 4000)});
  samples.push_back({"generated 8256 x 5504 (45 MP)", generated_photo(8256, 5504)});
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    samples.push_back({argv[i], std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})});
  }

  std::printf("host render, median of %d runs, one thread\n", RUNS);
  std::printf("%-40s %6s %12s %12s %12s\n", "photo", "MB", "fit 1920 ms", "thumb 192 ms", "full ms");
  for (const Sample& s : samples) {
    std::printf("%-40s %6.1f %12.1f %12.1f %12.1f\n", s.name.c_str(), s.jpeg.size() / 1e6,
                median_ms(s.jpeg, request(FIT_WIDTH, FIT_QUALITY)),
                median_ms(s.jpeg, request(THUMB_WIDTH, THUMBNAIL_QUALITY)),
                median_ms(s.jpeg, request(MAX_JPEG_SIDE, FIT_QUALITY)));
  }

  std::printf("\n");
  for (const Sample& s : samples) stage_breakdown(s);

  std::printf("\nfit 1920 renders of the 24 MP photo on %u pool workers\n", DecodePool::default_workers());
  for (int in_flight : {2, 8}) {
    std::printf("%d in flight: %.2f photos/s\n", in_flight,
                photos_per_second(samples[0].jpeg, in_flight, PHOTOS_PER_THROUGHPUT_RUN));
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB. It is the peak of the whole process, so it includes the raw
  // pixels of the generated photos, 136,323,072 bytes for the larger one.
  std::printf("\npeak resident memory: %.0f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
