/*
 * Resizes an area of a picture by cutting the output rows into bands, each with its own
 * RowResampler. The row taps are computed once and shared by the bands, which write separate rows
 * of one output picture and so need no lock. The calling thread does band 0 itself and then waits
 * for the helpers.
 */
#include "core/image_resample.hpp"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/row_resampler.hpp"

namespace kivrana {
namespace {

// Writes output rows straight into the picture.
class IntoImage final : public RowSink {
 public:
  explicit IntoImage(RgbImage& out) : out_(out) {}
  uint8_t* row(int y) override { return out_.at(0, y); }
  void written(int) override {}

 private:
  RgbImage& out_;
};

// Output rows y_begin .. y_end - 1 of the resize into `out`, which is width x height.
void resample_rows(const RgbImage& source, const PixelBox& from, const TapTable& rows, int y_begin, int y_end,
                   RgbImage& out) {
  RowResampler band(source.width, source.height, from, out.width, out.height, rows, y_begin, y_end);
  IntoImage sink(out);
  for (int y = band.first_row(); y < band.end_row(); ++y) band.add(y, source.at(0, y), sink);
}

}  // namespace

RgbImage resample(const RgbImage& source, const PixelBox& from, int width, int height, unsigned threads) {
  const TapTable rows = filter_taps(source.height, from.y0, from.height(), height);
  RgbImage out = RgbImage::blank(width, height);
  // At least one band, and no more than there are rows, so no band is empty.
  const int bands = static_cast<int>(std::clamp(threads, 1u, static_cast<unsigned>(height)));
  // Multiplying before dividing makes the bands meet exactly: 10 rows in 3 bands start at 0, 3 and
  // 6, and the last ends at 10.
  const auto band_start = [&](int band) { return static_cast<int>(static_cast<int64_t>(height) * band / bands); };
  std::vector<std::thread> helpers;
  helpers.reserve(bands - 1);
  for (int band = 1; band < bands; ++band) {
    helpers.emplace_back(
        [&, band] { resample_rows(source, from, rows, band_start(band), band_start(band + 1), out); });
  }
  resample_rows(source, from, rows, 0, band_start(1), out);
  // The helpers hold references to the taps and the output, so they must end before this function
  // returns.
  for (std::thread& helper : helpers) helper.join();
  return out;
}

}  // namespace kivrana
