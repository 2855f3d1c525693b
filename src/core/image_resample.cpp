#include "core/image_resample.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "core/resample_passes.hpp"

namespace kivrana {
namespace {

constexpr int C = RgbImage::CHANNELS;

// Working memory kept by a thread from one call to the next, so a decode
// worker rendering photo after photo does not fault in and clear a fresh
// buffer each time. All threads together keep at most this much; past it a
// thread releases its buffers after use.
constexpr std::size_t KEPT_SCRATCH_BYTES = std::size_t{64} << 20;
std::atomic<std::size_t> kept_scratch_bytes{0};

struct Scratch {
  std::vector<uint8_t> row;     // one source row with room for taps past its end
  std::vector<uint8_t> across;  // the rows the vertical pass reads, resized across
  std::vector<const uint8_t*> sources;
  std::size_t counted = 0;      // this thread's part of kept_scratch_bytes

  void trim() {
    kept_scratch_bytes -= std::exchange(counted, 0);
    const std::size_t held = across.capacity() + row.capacity();
    if (kept_scratch_bytes.fetch_add(held) + held <= KEPT_SCRATCH_BYTES) {
      counted = held;
      return;
    }
    kept_scratch_bytes -= held;
    std::vector<uint8_t>().swap(across);
    std::vector<uint8_t>().swap(row);
  }
  ~Scratch() { kept_scratch_bytes -= counted; }
};

thread_local Scratch scratch;

bool is_identity(int in_size, double from, double length, int out_size) {
  return from == 0 && length == in_size && out_size == in_size;
}

// Rows row_first .. row_end - 1 of the source, resized across to `width`, into `out`.
void resize_across(const RgbImage& source, const PixelBox& from, int width, int row_first, int row_end,
                   uint8_t* out) {
  const std::size_t out_stride = static_cast<std::size_t>(width) * C;
  if (is_identity(source.width, from.x0, from.width(), width)) {
    std::memcpy(out, source.at(0, row_first), out_stride * (row_end - row_first));
    return;
  }
  const TapTable columns = filter_taps(source.width, from.x0, from.width(), width);
  const std::size_t in_bytes = static_cast<std::size_t>(source.width) * C;
  scratch.row.resize(static_cast<std::size_t>(source.width + columns.count + 2) * C);
  std::fill(scratch.row.begin() + static_cast<std::ptrdiff_t>(in_bytes), scratch.row.end(), 0);
  for (int y = row_first; y < row_end; ++y, out += out_stride) {
    std::memcpy(scratch.row.data(), source.at(0, y), in_bytes);
    filter_across_vector(scratch.row.data(), columns, out);
  }
}

// Output rows y_begin .. y_end - 1 of the resize into `out`, which is width x height.
void resample_rows(const RgbImage& source, const PixelBox& from, const TapTable& rows, int y_begin, int y_end,
                   RgbImage& out) {
  const std::size_t stride = static_cast<std::size_t>(out.width) * C;
  if (is_identity(source.height, from.y0, from.height(), out.height)) {
    resize_across(source, from, out.width, y_begin, y_end, out.at(0, y_begin));
    scratch.trim();
    return;
  }
  // Taps that weigh 0 may lie past the last row with a weight; any row read will do for them.
  const int row_first = rows.start[y_begin];
  const int row_end = std::min(rows.end, rows.start[y_end - 1] + rows.count);
  scratch.across.resize(stride * (row_end - row_first));
  resize_across(source, from, out.width, row_first, row_end, scratch.across.data());
  scratch.sources.resize(rows.count);
  for (int y = y_begin; y < y_end; ++y) {
    for (int k = 0; k < rows.count; ++k) {
      const int row = std::min(rows.start[y] + k, row_end - 1) - row_first;
      scratch.sources[k] = scratch.across.data() + stride * row;
    }
    filter_down_vector(scratch.sources.data(), rows.weights_of(y), rows.count, stride, out.at(0, y));
  }
  scratch.trim();
}

}  // namespace

RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height, unsigned threads) {
  const TapTable rows = filter_taps(source.height, from.y0, from.height(), height);
  RgbImage out = RgbImage::blank(width, height);
  const int bands = static_cast<int>(std::clamp(threads, 1u, static_cast<unsigned>(height)));
  const auto band_start = [&](int band) { return static_cast<int>(static_cast<int64_t>(height) * band / bands); };
  std::vector<std::thread> helpers;
  helpers.reserve(bands - 1);
  for (int band = 1; band < bands; ++band) {
    helpers.emplace_back(
        [&, band] { resample_rows(source, from, rows, band_start(band), band_start(band + 1), out); });
  }
  resample_rows(source, from, rows, 0, band_start(1), out);
  for (std::thread& helper : helpers) helper.join();
  return out;
}

}  // namespace kivrana
